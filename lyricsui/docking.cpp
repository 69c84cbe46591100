#include "lyricsui/docking.h"

#include <cstdlib>

namespace tavimo {

namespace {

constexpr int kGap = 5;
constexpr int kReach = 20;

// Snaps one axis; `span` is the main window's extent along it.
bool SnapAxis(int& d, int span) {
    bool snapped = false;
    if (std::abs(std::abs(d) - (span + kGap)) <= kReach) {
        d = d < 0 ? -(span + kGap) : span + kGap;
        snapped = true;
    }
    if (std::abs(d) <= kReach) {
        d = 0;
        snapped = true;
    }
    return snapped;
}

}  // namespace

DockPlacement PlaceLyricsWindow(QPoint offset, QSize mainSize) {
    int dx = offset.x();
    int dy = offset.y();
    const bool x = SnapAxis(dx, mainSize.width());
    const bool y = SnapAxis(dy, mainSize.height());
    return {QPoint(dx, dy), x || y};
}

}  // namespace tavimo
