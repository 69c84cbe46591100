/*
 * A text-less button that paints one of three pictures stretched over its whole rectangle. Enter
 * and leave events record whether the pointer is over it and request a repaint, and Face picks
 * which picture paintEvent draws.
 */
#include "common/qt/picturebutton.h"

#include <QPainter>

namespace tavimo {

PictureButton::PictureButton(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                             QWidget* parent)
    : QAbstractButton(parent), normal_(normal), hover_(hover), pressed_(pressed) {
    setFocusPolicy(Qt::NoFocus);
}

int PictureButton::Face() const {
    // Pressed wins over hover, so a button held down after the pointer has left still shows
    // picture 2.
    if (isDown()) return 2;
    return hovered_ ? 1 : 0;
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap* faces[] = {&normal_, &hover_, &pressed_};
    painter.drawPixmap(rect(), *faces[Face()]);
}

void PictureButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace tavimo
