/*
 * Works out window positions for the lyrics window and the main window from plain geometry;
 * callers do the moving.
 */
#include "lyricsui/docking.h"

#include <algorithm>
#include <cstdlib>

namespace tavimo {

namespace {

constexpr int kGap = 5;
constexpr int kReach = 20;

// Snaps one axis; `span` is the main window's extent along it.
bool SnapAxis(int& d, int span) {
    bool snapped = false;
    // The side-by-side place is tried first, then level edges; when both are in reach the level
    // edge wins, since d ends at 0. With span 400: d = 418 is within 20 of 405 and becomes 405; d
    // = -12 becomes 0.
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

QPoint StartPosition(QRect area, QSize mainSize) {
    int x = area.x() + (area.width() - mainSize.width()) / 2;
    int y = area.y() + (area.height() - mainSize.height()) / 2;
    const int pairWidth = 2 * mainSize.width() + kGap;
    if (x + pairWidth > area.x() + area.width()) x = area.x() + (area.width() - pairWidth) / 2;
    return {std::max(x, area.x()), std::max(y, area.y())};
}

QPoint KeepHandleInside(QPoint corner, QRect handle, QRect area) {
    const QRect at = handle.translated(corner);
    const auto shift = [](int low, int high, int areaLow, int areaHigh) {
        // The leftward shift is capped so the low edge never passes the area's low edge; a handle
        // larger than the area ends up aligned at that low edge.
        if (high > areaHigh) return std::max(areaHigh - high, areaLow - low);
        if (low < areaLow) return areaLow - low;
        return 0;
    };
    return corner + QPoint(shift(at.left(), at.right(), area.left(), area.right()),
                           shift(at.top(), at.bottom(), area.top(), area.bottom()));
}

}  // namespace tavimo
