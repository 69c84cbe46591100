#pragma once

#include <QLabel>

class QPainter;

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

    // Draws the window's background under its text itself, so that a new text repaints the
    // label alone, not the window behind it. Only for a label over nothing but the background of
    // a skinned window; elsewhere the label stays transparent.
    void SetOwnBackground(bool own);

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // With its own background: paints what the window shows under `area` of the label.
    void PaintOwnBackground(QPainter& painter, const QRect& area) const;

private:
    bool elideAtEnd_ = false;
    bool ownBackground_ = false;
};

}  // namespace tavimo
