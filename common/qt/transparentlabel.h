#pragma once

#include <QLabel>

namespace tavimo {

// Text drawn straight over the window's background; reports left-button presses.
class TransparentLabel : public QLabel {
    Q_OBJECT
public:
    TransparentLabel(const QString& text, QWidget* parent);

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace tavimo
