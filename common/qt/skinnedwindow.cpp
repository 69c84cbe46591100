/*
 * A frameless, fixed-size window that paints a tiled background picture over its whole client
 * area. PaintBackground takes an area in window coordinates and an origin to subtract from it, so
 * a painter whose coordinates start at origin gets the part of the background lying under that
 * area.
 */
#include "common/qt/skinnedwindow.h"

#include <QPaintEvent>
#include <QPainter>

namespace tavimo {

SkinnedWindow::SkinnedWindow(int width, int height, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint) {
    setFixedSize(width, height);
    // We paint the whole client area ourselves.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SkinnedWindow::SetBackground(const QPixmap& picture) {
    background_ = picture;
    update();
}

void SkinnedWindow::PaintBackground(QPainter& painter, const QRect& area,
                                    const QPoint& origin) const {
    const QRect target = area.translated(-origin);
    // A missing picture, or one with transparency, is first covered with the palette's window
    // colour, since the opaque-paint attribute leaves the whole area for this code to paint.
    if (background_.isNull() || background_.hasAlphaChannel())
        painter.fillRect(target, palette().color(QPalette::Window));
    if (background_.isNull()) return;
    // Tiling is anchored at the window's corner whatever part needs repainting.
    painter.drawTiledPixmap(target, background_, area.topLeft());
}

void SkinnedWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    PaintBackground(painter, event->rect(), QPoint());
}

}  // namespace tavimo
