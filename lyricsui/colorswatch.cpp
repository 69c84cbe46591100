/*
 * Shows a colour as a clickable well and lets the user replace it through the program's colour
 * dialog. A click runs Choose, which hands a copy of the 0x00BBGGRR value to the dialog and stores
 * the result through SetColor only when the dialog reports a choice; SetColor repaints only when
 * the value changes.
 */
#include "lyricsui/colorswatch.h"

#include <qdrawutil.h>

#include <QPainter>
#include <QStyleOptionFocusRect>

#include "common/dialogs.h"

namespace tavimo {

QColor BgrToQColor(std::int32_t colour) {
    const auto bgr = static_cast<std::uint32_t>(colour);
    // Example: 0x00336699 yields red 0x99, green 0x66, blue 0x33; the masks drop the top byte.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

ColorSwatch::ColorSwatch(Dialogs& dialogs, QWidget* parent)
    : QAbstractButton(parent), dialogs_(dialogs) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &ColorSwatch::Choose);
}

void ColorSwatch::SetColor(std::int32_t colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void ColorSwatch::Choose() {
    std::int32_t colour = colour_;
    if (dialogs_.ChooseColor(colour)) SetColor(colour);
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    // A sunken well, so that white and the window colour still read as a control.
    qDrawShadePanel(&painter, all, palette(), /*sunken=*/true, 2);
    painter.fillRect(all.adjusted(2, 2, -2, -2), BgrToQColor(colour_));
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame lies one pixel inside the colour fill, which itself starts inside the
        // 2-pixel bevel.
        focus.rect = all.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

}  // namespace tavimo
