/*
 * Moves a window while the left button drags a handle widget, by filtering the handle's mouse
 * events. A press either starts the window system's move or begins tracking. During tracking, each
 * motion shifts the window by a fixed grab offset, and the release places the window and emits
 * dropped.
 */
#include "common/qt/windowdrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tavimo {

WindowDrag::WindowDrag(QWidget* handle, QWidget* window, Mover mover)
    : QObject(handle), window_(window), mover_(mover) {
    // The filter is a child of the handle, so it is destroyed along with it.
    handle->installEventFilter(this);
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || dragging_) break;
            QWindow* handle = window_->windowHandle();
            // When the window system takes over the move, no tracking starts and the press still
            // reaches the handle. Without a native window, or when that move is refused, tracking
            // is used instead.
            if (mover_ == Mover::kWindowManager && handle && handle->startSystemMove())
                return false;
            dragging_ = true;
            // With the pointer at (500, 300) over a window at (400, 250), the offset is (100, 50);
            // a motion to (520, 310) then moves the window to (420, 260).
            grabOffset_ = mouse->globalPosition().toPoint() - window_->pos();
            break;
        }
        case QEvent::MouseMove:
            if (dragging_) {
                window_->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() -
                              grabOffset_);
                // Motions during a tracked drag are consumed, so the handle never sees them.
                return true;
            }
            break;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!dragging_ || mouse->button() != Qt::LeftButton) break;
            // Where the button went up, not where the last motion left it: motions are merged
            // on a busy machine.
            window_->move(mouse->globalPosition().toPoint() - grabOffset_);
            dragging_ = false;
            emit dropped();
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tavimo
