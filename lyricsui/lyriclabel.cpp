#include "lyricsui/lyriclabel.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavimo {

namespace {

// Black on light text, white on dark text.
QColor Contrasting(const QColor& color) {
    const double luma = 0.299 * color.red() + 0.587 * color.green() + 0.114 * color.blue();
    return luma >= 128 ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace

void LyricLabel::SetOutline(bool outline) {
    if (outline_ == outline) return;
    outline_ = outline;
    update();
}

void LyricLabel::Fit() const {
    const QString current = text();
    const int width = contentsRect().width();
    if (current == fitText_ && font() == fitFont_ && width == fitWidth_) return;
    fitText_ = current;
    fitFont_ = font();
    fitWidth_ = width;
    fittedFont_ = font();
    shown_ = current;
    const int start =
        fittedFont_.pixelSize() > 0 ? fittedFont_.pixelSize() : QFontInfo(font()).pixelSize();
    for (int size = start; QFontMetrics(fittedFont_).horizontalAdvance(current) > width; --size) {
        if (size <= kMinPixelSize) {
            shown_ = QFontMetrics(fittedFont_).elidedText(current, Qt::ElideRight, width);
            break;
        }
        fittedFont_.setPixelSize(size - 1);
    }
}

QFont LyricLabel::FittedFont() const {
    Fit();
    return fittedFont_;
}

QString LyricLabel::ShownText() const {
    Fit();
    return shown_;
}

int LyricLabel::BoundaryX(int index) const {
    Fit();
    const QFontMetrics metrics(fittedFont_);
    const int shownWidth = metrics.horizontalAdvance(shown_);
    // In an elided text the characters after the cut are not shown: they end at its right edge.
    return std::min(metrics.horizontalAdvance(text().left(std::max(index, 0))), shownWidth);
}

void LyricLabel::SetWordFill(int begin, int end, double fraction, const QColor& under) {
    const int left = BoundaryX(begin);
    const int right = BoundaryX(end);
    const int x =
        left + static_cast<int>(std::lround((right - left) * std::clamp(fraction, 0.0, 1.0)));
    if (x == fillX_ && under == under_) return;
    fillX_ = x;
    under_ = under;
    update();
}

void LyricLabel::ClearWordFill() {
    if (fillX_ < 0) return;
    fillX_ = -1;
    update();
}

void LyricLabel::paintEvent(QPaintEvent*) {
    Fit();
    if (shown_.trimmed().isEmpty()) return;
    QPainter painter(this);
    painter.setFont(fittedFont_);
    const QFontMetrics metrics(fittedFont_);
    const QRect area = contentsRect();
    const int width = metrics.horizontalAdvance(shown_);
    const Qt::Alignment align = alignment();
    int x = area.left();
    if (align & Qt::AlignHCenter) {
        x += (area.width() - width) / 2;
    } else if (align & Qt::AlignRight) {
        x += area.width() - width;
    }
    int y = area.top() + metrics.ascent();
    if (align & Qt::AlignVCenter) {
        y = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    } else if (align & Qt::AlignBottom) {
        y = area.bottom() + 1 - metrics.descent();
    }
    const QColor color = palette().color(foregroundRole());
    if (outline_) {
        painter.setPen(Contrasting(color));
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (dx != 0 || dy != 0) painter.drawText(x + dx, y + dy, shown_);
            }
        }
    }
    if (fillX_ < 0) {
        painter.setPen(color);
        painter.drawText(x, y, shown_);
        return;
    }
    painter.setPen(under_);
    painter.drawText(x, y, shown_);
    painter.setClipRect(QRect(x, area.top(), fillX_, area.height()));
    painter.setPen(color);
    painter.drawText(x, y, shown_);
}

}  // namespace tavimo
