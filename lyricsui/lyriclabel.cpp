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
    shownWidth_ = QFontMetrics(fittedFont_).horizontalAdvance(shown_);
    blank_ = shown_.trimmed().isEmpty();
    // Laid out once: a filling line is drawn ten times a second, twice each time.
    staticText_.setText(shown_);
    staticText_.setTextFormat(Qt::PlainText);
    staticText_.setPerformanceHint(QStaticText::AggressiveCaching);
    staticText_.prepare(QTransform(), fittedFont_);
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
    // Asked for twice a frame while a line fills: measured once per text and size.
    if (boundaryText_ != fitText_ || boundaryFont_ != fittedFont_ || boundaries_.empty()) {
        boundaryText_ = fitText_;
        boundaryFont_ = fittedFont_;
        const QFontMetrics metrics(fittedFont_);
        const int shownWidth = metrics.horizontalAdvance(shown_);
        boundaries_.assign(static_cast<std::size_t>(fitText_.size()) + 1, 0);
        // In an elided text the characters after the cut are not shown: they end at its right
        // edge.
        for (int i = 1; i <= fitText_.size(); ++i) {
            boundaries_[static_cast<std::size_t>(i)] =
                std::min(metrics.horizontalAdvance(fitText_.left(i)), shownWidth);
        }
    }
    return boundaries_[static_cast<std::size_t>(std::clamp<int>(index, 0, fitText_.size()))];
}

QRect LyricLabel::TextRect() const {
    Fit();
    const QRect area = contentsRect();
    const int width = shownWidth_;
    const Qt::Alignment align = alignment();
    int x = area.left();
    if (align & Qt::AlignHCenter) {
        x += (area.width() - width) / 2;
    } else if (align & Qt::AlignRight) {
        x += area.width() - width;
    }
    return QRect(x, area.top(), width, area.height());
}

void LyricLabel::SetWordFill(int begin, int end, double fraction, const QColor& under) {
    const int left = BoundaryX(begin);
    const int right = BoundaryX(end);
    const int x =
        left + static_cast<int>(std::lround((right - left) * std::clamp(fraction, 0.0, 1.0)));
    if (x == fillX_ && under == under_) return;
    if (fillX_ >= 0 && under == under_) {
        // Only the strip between the old and the new edge changes colour; outline pixels reach
        // one further on each side.
        const int from = std::min(x, fillX_), to = std::max(x, fillX_);
        fillX_ = x;
        update(TextRect().left() + from - 2, 0, to - from + 4, height());
        return;
    }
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
    if (blank_) return;
    QPainter painter(this);
    painter.setFont(fittedFont_);
    const QFontMetrics metrics(fittedFont_);
    const QRect area = contentsRect();
    const Qt::Alignment align = alignment();
    const int x = TextRect().left();
    int top = area.top();
    if (align & Qt::AlignVCenter) {
        top += (area.height() - metrics.height()) / 2;
    } else if (align & Qt::AlignBottom) {
        top = area.bottom() + 1 - metrics.height();
    }
    const QColor color = palette().color(foregroundRole());
    if (outline_) {
        painter.setPen(Contrasting(color));
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (dx != 0 || dy != 0) painter.drawStaticText(x + dx, top + dy, staticText_);
            }
        }
    }
    if (fillX_ < 0) {
        painter.setPen(color);
        painter.drawStaticText(x, top, staticText_);
        return;
    }
    painter.setPen(under_);
    painter.drawStaticText(x, top, staticText_);
    painter.setClipRect(QRect(x, area.top(), fillX_, area.height()));
    painter.setPen(color);
    painter.drawStaticText(x, top, staticText_);
}

}  // namespace tavimo
