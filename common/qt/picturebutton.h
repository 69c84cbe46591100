#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace tavimo {

// A button drawn from three pictures: normal, pointer over it, pressed. No text.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                  QWidget* parent);

    QSize sizeHint() const override { return normal_.deviceIndependentSize().toSize(); }
    // The picture shown now: 0 normal, 1 hover, 2 pressed.
    int Face() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap normal_, hover_, pressed_;
    bool hovered_ = false;
};

}  // namespace tavimo
