#pragma once

#include <QLabel>

namespace tavimo {

// Text drawn straight over the window's background; reports left-button presses.
class TransparentLabel : public QLabel {
    Q_OBJECT
public:
    TransparentLabel(const QString& text, QWidget* parent);

    // A single-line text wider than the label ends in "…" instead of being cut.
    void SetElideAtEnd(bool elide) {
        elideAtEnd_ = elide;
        update();
    }

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool elideAtEnd_ = false;
};

}  // namespace tavimo
