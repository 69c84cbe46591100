#include "lyricsui/lyriclabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <array>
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

LyricLabel::Fitting LyricLabel::MakeFitting(const QString& text, const QFont& font, int width) {
    Fitting fit;
    fit.text = text;
    fit.font = font;
    fit.width = width;
    fit.fitted = font;
    fit.shown = text;
    const int start = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // Each measure shapes the whole line: the one that fits is kept, not taken again.
    int advance = 0;
    for (int size = start; (advance = QFontMetrics(fit.fitted).horizontalAdvance(text)) > width;
         --size) {
        if (size <= kMinPixelSize) {
            fit.shown = QFontMetrics(fit.fitted).elidedText(text, Qt::ElideRight, width);
            advance = QFontMetrics(fit.fitted).horizontalAdvance(fit.shown);
            break;
        }
        fit.fitted.setPixelSize(size - 1);
    }
    fit.shownWidth = advance;
    fit.blank = fit.shown.trimmed().isEmpty();
    // Laid out once: a filling line is drawn ten times a second, twice each time.
    fit.staticText.setText(fit.shown);
    fit.staticText.setTextFormat(Qt::PlainText);
    fit.staticText.setPerformanceHint(QStaticText::AggressiveCaching);
    fit.staticText.prepare(QTransform(), fit.fitted);
    return fit;
}

void LyricLabel::Fit() const {
    const QString current = text();
    const int width = contentsRect().width();
    if (current == fit_.text && width == fit_.width && font() == fit_.font) return;
    // Each new line passes through all eleven labels: measured and laid out once, not in each.
    // UI thread only.
    // Never freed: fonts and laid-out texts must not outlive the application at exit.
    static auto* const recentFits = new std::array<Fitting, 16>();
    std::array<Fitting, 16>& recent = *recentFits;
    static std::size_t next = 0;
    for (const Fitting& fit : recent) {
        if (fit.width == width && fit.text == current && fit.font == font()) {
            fit_ = fit;
            return;
        }
    }
    fit_ = MakeFitting(current, font(), width);
    recent[next] = fit_;
    next = (next + 1) % recent.size();
}

QFont LyricLabel::FittedFont() const {
    Fit();
    return fit_.fitted;
}

QString LyricLabel::ShownText() const {
    Fit();
    return fit_.shown;
}

int LyricLabel::BoundaryX(int index) const {
    Fit();
    // Asked for twice a frame while a line fills: measured once per text and size.
    if (boundaryText_ != fit_.text || boundaryFont_ != fit_.fitted || boundaries_.empty()) {
        boundaryText_ = fit_.text;
        boundaryFont_ = fit_.fitted;
        // One layout of the whole text gives every boundary; measuring each prefix shaped the
        // line again per character.
        QTextLayout layout(fit_.text, fit_.fitted);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) line.setNumColumns(fit_.text.size() + 1);
        layout.endLayout();
        boundaries_.assign(static_cast<std::size_t>(fit_.text.size()) + 1, 0);
        // In an elided text the characters after the cut are not shown: they end at its right
        // edge.
        for (int i = 1; i <= fit_.text.size() && line.isValid(); ++i) {
            boundaries_[static_cast<std::size_t>(i)] = std::min(
                static_cast<int>(std::lround(line.cursorToX(i))), fit_.shownWidth);
        }
    }
    return boundaries_[static_cast<std::size_t>(std::clamp<int>(index, 0, fit_.text.size()))];
}

QRect LyricLabel::TextRect() const {
    Fit();
    const QRect area = contentsRect();
    const int width = fit_.shownWidth;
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
        // Painted at once: a posted update wakes the event loop once more for each step.
        repaint(TextRect().left() + from - 2, 0, to - from + 4, height());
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

void LyricLabel::paintEvent(QPaintEvent* event) {
    Fit();
    QPainter painter(this);
    PaintOwnBackground(painter, event->rect());
    if (fit_.blank) return;
    painter.setFont(fit_.fitted);
    const QFontMetrics metrics(fit_.fitted);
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
    const QStaticText& text = fit_.staticText;
    if (outline_) {
        painter.setPen(Contrasting(color));
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (dx != 0 || dy != 0) painter.drawStaticText(x + dx, top + dy, text);
            }
        }
    }
    if (fillX_ < 0) {
        painter.setPen(color);
        painter.drawStaticText(x, top, text);
        return;
    }
    painter.setPen(under_);
    painter.drawStaticText(x, top, text);
    painter.setClipRect(QRect(x, area.top(), fillX_, area.height()));
    painter.setPen(color);
    painter.drawStaticText(x, top, text);
}

}  // namespace tavimo
