#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <functional>

class QWindow;

namespace tavimo {

// On X11, gives a window that its owner keeps in front no entry of its own in the taskbar or the
// pager, and an empty caption (Qt would fill an empty title with the program's name). Call it
// before each show (from showEvent), as the window manager forgets the states on a hide;
// elsewhere it does nothing.
void MarkOwnedWindow(QWindow* window);

// The frame the window manager draws around `window`, as it announces it (_NET_FRAME_EXTENTS);
// empty where no frame is drawn or known.
QMargins FrameExtents(QWindow* window);

// A mouse button is held down now, as the X server sees it (during a window manager's move the
// program gets no button events, so Qt's own idea may be stale).
bool MouseButtonsHeld();

// Calls `changed` on the UI thread whenever the window manager announces a new frame for
// `window`. Does nothing outside X11.
class FrameWatcher : public QObject, public QAbstractNativeEventFilter {
public:
    FrameWatcher(QWindow* window, std::function<void()> changed);
    ~FrameWatcher() override;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    QWindow* window_;
    std::function<void()> changed_;
    unsigned atom_ = 0;
};

}  // namespace tavimo
