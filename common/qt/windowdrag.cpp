#include "common/qt/windowdrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tavimo {

WindowDrag::WindowDrag(QWidget* handle, QWidget* window) : QObject(handle), window_(window) {
    handle->installEventFilter(this);
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            QWindow* handle = window_->windowHandle();
            if (handle && handle->startSystemMove()) return false;
            dragging_ = true;
            grabOffset_ = mouse->globalPosition().toPoint() - window_->pos();
            break;
        }
        case QEvent::MouseMove:
            if (dragging_) {
                window_->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() -
                              grabOffset_);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tavimo
