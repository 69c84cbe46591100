/*
 * A label that draws its text over a skinned window's picture, turns left-button presses into a
 * signal and can elide long text. It can also paint its parent window's background under itself,
 * fetched through SkinnedWindow::PaintBackground.
 */
#include "common/qt/transparentlabel.h"

#include <QMouseEvent>
#include <QPainter>

#include "common/qt/skinnedwindow.h"

namespace tavimo {

TransparentLabel::TransparentLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Without auto-fill the parent's picture shows through; plain text keeps any markup in the
    // label's text from being rendered as rich text.
    setAutoFillBackground(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

void TransparentLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit pressed();
        event->accept();
        // Only left presses are consumed here; other buttons go to QLabel's default handling.
        return;
    }
    QLabel::mousePressEvent(event);
}

void TransparentLabel::SetOwnBackground(bool own) {
    // Own background can only be on when the parent is a SkinnedWindow; the opaque-paint attribute
    // then stops Qt from repainting the parent under the label.
    ownBackground_ = own && qobject_cast<const SkinnedWindow*>(parentWidget()) != nullptr;
    setAttribute(Qt::WA_OpaquePaintEvent, ownBackground_);
    update();
}

void TransparentLabel::PaintOwnBackground(QPainter& painter, const QRect& area) const {
    if (!ownBackground_) return;
    // The area moves into window coordinates by the label's position, and using that position as
    // the origin lines the window's tiling up with the label.
    if (const auto* window = qobject_cast<const SkinnedWindow*>(parentWidget()))
        window->PaintBackground(painter, area.translated(pos()), pos());
}

void TransparentLabel::paintEvent(QPaintEvent* event) {
    if (ownBackground_) {
        // This painter closes at the end of the block, before QLabel or the elided drawing opens
        // its own painter on the same widget.
        QPainter painter(this);
        PaintOwnBackground(painter, event->rect());
    }
    const QRect area = contentsRect();
    // Elides only when the whole text is wider than the contents: a 140-pixel text in a 100-pixel
    // label is cut to fit and ends in an ellipsis.
    if (!elideAtEnd_ || fontMetrics().horizontalAdvance(text()) <= area.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, static_cast<int>(alignment()),
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace tavimo
