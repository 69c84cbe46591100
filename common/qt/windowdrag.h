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
    enum class Mover {
        kWindowManager,  // the window manager's move where it offers one
        kSelf,           // always our own: we see the drop and place the window exactly
    };
    WindowDrag(QWidget* handle, QWidget* window, Mover mover = Mover::kWindowManager);

    // Our own move is under way (the button is still down).
    bool Dragging() const { return dragging_; }

signals:
    // Our own move ended with the window where the pointer left it.
    void dropped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    Mover mover_;
    bool dragging_ = false;
    QPoint grabOffset_;  // pointer position relative to the window's corner
};

}  // namespace tavimo
