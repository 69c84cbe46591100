#pragma once

// A colour picker control: a button that shows its colour and, when clicked, offers the colour
// dialog. The colour stays a 0x00BBGGRR integer, as the program stores it.

#include <QAbstractButton>
#include <QColor>
#include <cstdint>

namespace tavimo {

class Dialogs;

// Red in the lowest byte; the top byte is ignored.
QColor BgrToQColor(std::int32_t colour);

class ColorSwatch : public QAbstractButton {
    Q_OBJECT
public:
    ColorSwatch(Dialogs& dialogs, QWidget* parent);

    std::int32_t Color() const { return colour_; }
    void SetColor(std::int32_t colour);

    QSize sizeHint() const override { return {56, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Choose();

    Dialogs& dialogs_;
    std::int32_t colour_ = 0;
};

}  // namespace tavimo
