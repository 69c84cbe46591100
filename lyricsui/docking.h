#pragma once

#include <QPoint>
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

}  // namespace tavimo
