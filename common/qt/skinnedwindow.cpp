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

void SkinnedWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    if (background_.isNull()) {
        painter.fillRect(area, palette().color(QPalette::Window));
        return;
    }
    if (background_.hasAlphaChannel()) painter.fillRect(area, palette().color(QPalette::Window));
    // Tiling is anchored at the window's corner whatever part needs repainting.
    painter.drawTiledPixmap(area, background_, area.topLeft());
}

}  // namespace tavimo
