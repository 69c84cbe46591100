#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace tavimo {

// Lets the user drag a borderless window by one of its labels: the window system's own move
// where the window manager offers it, our own mouse-driven move otherwise.
class WindowDrag : public QObject {
    Q_OBJECT
public:
    WindowDrag(QWidget* handle, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    bool dragging_ = false;
    QPoint grabOffset_;  // pointer position relative to the window's corner
};

}  // namespace tavimo
