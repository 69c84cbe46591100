#include "lyricsui/lyricsview.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdint>

#include "common/qt/qtext.h"
#include "lyrics/lyrictiming.h"

namespace tavimo {

namespace {

void SetTextColor(QLabel* label, std::int32_t color) {
    const auto bgr = static_cast<std::uint32_t>(color);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    label->setPalette(palette);
}

void Centre(QLabel* label) {
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

// Only a real change reaches the label, so an unchanged line costs no repaint.
void SetText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

}  // namespace

void LyricsView::BindLyricLabels(std::int32_t normalColor, std::int32_t highlightColor,
                                 const std::array<QLabel*, 5>& above, QLabel* current,
                                 const std::array<QLabel*, 5>& below) {
    for (int i = 0; i < 5; ++i) {
        labelsAbove_[i] = above[4 - i];
        labelsBelow_[i] = below[i];
    }
    currentLineLabel_ = current;
    SetTextColor(current, highlightColor);
    Centre(current);
    for (const auto* list : {&labelsAbove_, &labelsBelow_}) {
        for (QLabel* label : *list) {
            if (!label) continue;
            SetTextColor(label, normalColor);
            Centre(label);
        }
    }
}

std::int32_t LyricsView::CurrentLine(const LyricTables& tables, std::int32_t positionMs) {
    return CurrentLineAt(tables, positionMs);
}

std::int32_t LyricsView::LyricsPosition(const LyricTables& tables, std::int32_t positionMs) const {
    return ShiftedPosition(positionMs, std::int64_t{tables.OffsetMs()} + userOffsetMs_);
}

std::int32_t LyricsView::MillisecondsToNextLine(std::int32_t positionMs) const {
    const std::shared_ptr<const LyricTables> tables = store_.Snapshot();
    const std::int32_t shifted = LyricsPosition(*tables, positionMs);
    const auto next = static_cast<std::size_t>(CurrentLine(*tables, shifted));
    if (next >= tables->Count()) return -1;
    const std::int64_t gap = std::int64_t{tables->LyricTimes()[next]} - shifted;
    return gap > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(gap);
}

bool LyricsView::ShowLyricsAt(std::int32_t positionMs, bool force) {
    if (!currentLineLabel_) return false;
    const std::shared_ptr<const LyricTables> tables = store_.Snapshot();
    if (tables->Empty()) return false;
    const std::int32_t line = CurrentLine(*tables, LyricsPosition(*tables, positionMs));
    if (line != lastShownLine_ || force) {
        FillLyricLabels(*tables, line);
        lastShownLine_ = line;
    }
    return true;
}

void LyricsView::FillLyricLabels(const LyricTables& tables, std::int32_t line) {
    const auto m = static_cast<std::int32_t>(tables.Count());
    const auto textOf = [&](std::int32_t k) {
        return k >= 1 && k <= m ? DisplayText(tables.LyricText(static_cast<std::size_t>(k - 1)))
                                : QStringLiteral(" ");
    };
    for (int i = 0; i < 5; ++i) {
        if (labelsAbove_[i]) SetText(labelsAbove_[i], textOf(line - (i + 1)));
    }
    SetText(currentLineLabel_, textOf(line));
    for (int j = 0; j < 5; ++j) {
        if (labelsBelow_[j]) SetText(labelsBelow_[j], textOf(line + (j + 1)));
    }
}

template <typename F>
void LyricsView::ForEachLabel(F f) {
    for (QLabel* label : labelsAbove_) {
        if (label) f(label, false);
    }
    for (QLabel* label : labelsBelow_) {
        if (label) f(label, false);
    }
    if (currentLineLabel_) f(currentLineLabel_.data(), true);
}

void LyricsView::ClearLyricLabels() {
    ForEachLabel([](QLabel* label, bool) { label->setText(QString()); });
}

void LyricsView::ApplyLyricColors(std::int32_t normalColor, std::int32_t highlightColor) {
    ForEachLabel([&](QLabel* label, bool current) {
        SetTextColor(label, current ? highlightColor : normalColor);
    });
}

QString LyricsView::DisplayText(std::string_view text) {
    static const QRegularExpression wordTag(QStringLiteral("<\\d+:\\d+(?:[.:]\\d+)?>"));
    QString shown = ToQString(text);
    shown.remove(wordTag);
    shown.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return shown;
}

}  // namespace tavimo
