#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tavimo {

// Where the lyrics window settles after a move, relative to the main window.
struct DockPlacement {
    QPoint offset;  // lyrics window corner minus main window corner, after snapping
    bool docked;    // some snapping place was within reach
};

// The snapping rule: side by side with a 5-pixel gap, one above the other with the same gap,
// left edges level, top edges level; each within 20 pixels. `mainSize` stands for both windows.
DockPlacement PlaceLyricsWindow(QPoint offset, QSize mainSize);

// Where the main window opens on the screen area `area`: centred, unless the lyrics window docked
// beside it would then reach past the area's right edge; then the two are centred together. The
// main window's corner stays inside the area.
QPoint StartPosition(QRect area, QSize mainSize);

// `corner` moved as little as needed for the rectangle `handle` (relative to the corner) to lie
// inside `area`, or `corner` itself when it does.
QPoint KeepHandleInside(QPoint corner, QRect handle, QRect area);

}  // namespace tavimo
