/*
 * Turns the store's lyric tables into the texts and colours of up to eleven labels around the line
 * current at a playback position. ShowLyricsAt takes a snapshot of the store, shifts the position
 * by the file's offset and the user's nudge, finds the current line and refills the labels only
 * when that line changes. The current line's word tags, gathered by DisplayText into words_, then
 * move a partial fill across the current label on every call. BindLyricLabels must run before
 * anything is shown, and MillisecondsToNextLine lets the caller time its next tick.
 */
#include "lyricsui/lyricsview.h"

#include <algorithm>
#include <cstdint>

#include "common/qt/qtext.h"
#include "lyrics/lyrictiming.h"

namespace tavimo {

namespace {

QColor ToQColor(std::int32_t color);

void SetTextColor(QLabel* label, std::int32_t color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ToQColor(color));
    label->setPalette(palette);
}

// Colours are 0x00BBGGRR, so the low byte is red: 0x00FF8000 gives red 0x00, green 0x80, blue
// 0xFF.
QColor ToQColor(std::int32_t color) {
    const auto bgr = static_cast<std::uint32_t>(color);
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Without an end tag the last word of a line is taken to last until the next line, at most this.
constexpr std::int32_t kMaxLastWordMs = 3000;
// Used for the last line, which has no next line time to bound its last word.
constexpr std::int32_t kLastWordWithoutNextLineMs = 1000;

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
    // labelsAbove_ is kept nearest first, so above[4], the label just over the current one, lands
    // at index 0.
    for (int i = 0; i < 5; ++i) {
        labelsAbove_[i] = above[4 - i];
        labelsBelow_[i] = below[i];
    }
    currentLineLabel_ = current;
    normalColor_ = normalColor;
    // These words belong to the line shown in the old current label; clearing them keeps FillWords
    // off the new label until a fill.
    words_.clear();
    SetTextColor(current, highlightColor);
    Centre(current);
    for (const auto* list : {&labelsAbove_, &labelsBelow_}) {
        for (QLabel* label : *list) {
            if (!label) continue;
            SetTextColor(label, normalColor);
            Centre(label);
        }
    }
    // The kept outline choice reaches the newly bound labels too.
    SetOutline(outline_);
}

std::int32_t LyricsView::CurrentLine(const LyricTables& tables, std::int32_t positionMs) {
    return CurrentLineAt(tables, positionMs);
}

std::int32_t LyricsView::LyricsPosition(const LyricTables& tables, std::int32_t positionMs) const {
    // The two offsets are summed in 64 bits, so two large offsets cannot overflow before
    // ShiftedPosition gets them.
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
    // On an unchanged line without force no label text is touched; the word fill below still moves
    // on every call.
    if (line != lastShownLine_ || force) {
        FillLyricLabels(*tables, line);
        lastShownLine_ = line;
    }
    if (!words_.empty()) FillWords(LyricsPosition(*tables, positionMs));
    return true;
}

void LyricsView::FillWords(std::int32_t lyricsPositionMs) {
    auto* label = qobject_cast<LyricLabel*>(currentLineLabel_.data());
    if (!label) return;
    // The last word that has begun; before the first one nothing is filled.
    auto next = std::upper_bound(
        words_.begin(), words_.end(), lyricsPositionMs,
        [](std::int32_t position, const TimedWord& word) { return position < word.startMs; });
    if (next == words_.begin()) {
        label->SetWordFill(0, 0, 0.0, ToQColor(normalColor_));
        return;
    }
    const TimedWord& word = *(next - 1);
    // Example: a word at 1000 ms, the next at 1500, position 1200: length 500, fraction 0.4. The
    // last word ends at lastWordEndMs_.
    const std::int32_t end = next == words_.end() ? lastWordEndMs_ : next->startMs;
    // A length of zero or less, as with two words at one time, fills the word whole.
    const double length = static_cast<double>(end) - word.startMs;
    const double fraction =
        length <= 0 ? 1.0 : (static_cast<double>(lyricsPositionMs) - word.startMs) / length;
    label->SetWordFill(word.begin, word.end, fraction, ToQColor(normalColor_));
}

void LyricsView::FillLyricLabels(const LyricTables& tables, std::int32_t line) {
    // textOf maps the 1-based line k to entry k-1; outside 1..m it gives a single space, so lines
    // before the first entry or after the last show blank.
    const auto m = static_cast<std::int32_t>(tables.Count());
    const auto textOf = [&](std::int32_t k) {
        return k >= 1 && k <= m ? DisplayText(tables.LyricText(static_cast<std::size_t>(k - 1)))
                                : QStringLiteral(" ");
    };
    for (int i = 0; i < 5; ++i) {
        if (labelsAbove_[i]) SetText(labelsAbove_[i], textOf(line - (i + 1)));
    }
    words_.clear();
    if (line >= 1 && line <= m) {
        SetText(currentLineLabel_,
                DisplayText(tables.LyricText(static_cast<std::size_t>(line - 1)), &words_));
    } else {
        SetText(currentLineLabel_, textOf(line));
    }
    if (!words_.empty()) {
        const std::int32_t lastStart = words_.back().startMs;
        lastWordEndMs_ =
            line < m ? static_cast<std::int32_t>(std::min<std::int64_t>(
                           tables.LyricTimes()[static_cast<std::size_t>(line)],
                           std::int64_t{lastStart} + kMaxLastWordMs))
                     : static_cast<std::int32_t>(std::min<std::int64_t>(
                           std::int64_t{lastStart} + kLastWordWithoutNextLineMs, INT32_MAX));
    } else if (auto* label = qobject_cast<LyricLabel*>(currentLineLabel_.data())) {
        // A line without word tags removes the fill left by the previous line.
        label->ClearWordFill();
    }
    for (int j = 0; j < 5; ++j) {
        if (labelsBelow_[j]) SetText(labelsBelow_[j], textOf(line + (j + 1)));
    }
}

// Calls f on every bound label still alive, the current one last and flagged true so colour
// setters can tell it apart.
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
    words_.clear();
    ForEachLabel([](QLabel* label, bool) {
        label->setText(QString());
        if (auto* lyric = qobject_cast<LyricLabel*>(label)) lyric->ClearWordFill();
    });
}

void LyricsView::ApplyLyricColors(std::int32_t normalColor, std::int32_t highlightColor) {
    normalColor_ = normalColor;
    ForEachLabel([&](QLabel* label, bool current) {
        SetTextColor(label, current ? highlightColor : normalColor);
    });
    // The part of a word-timed line still to be sung is in the normal colour.
    if (!words_.empty()) {
        if (auto* label = qobject_cast<LyricLabel*>(currentLineLabel_.data())) {
            // Only a word-timed line has a fill whose under colour must follow the new normal
            // colour.
            label->SetUnderColor(ToQColor(normalColor));
        }
    }
}

void LyricsView::SetOutline(bool outline) {
    outline_ = outline;
    ForEachLabel([&](QLabel* label, bool) {
        if (auto* lyric = qobject_cast<LyricLabel*>(label)) lyric->SetOutline(outline);
    });
}

QString LyricsView::DisplayText(std::string_view text, std::vector<TimedWord>* words) {
    // No label shows more of a line than this: the rest never reaches Qt, so a line of
    // megabytes costs what a long line costs. The raw text is cut first, with room for the
    // word tags among those characters.
    text = text.substr(0, std::min(text.size(), kMaxShownRawBytes));
    QString shown;
    for (const WordSegment& segment : SplitWordTags(text)) {
        QString piece = ToQString(segment.text);
        // Dropping control characters such as tabs and line breaks keeps the text on one line.
        piece.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        const auto begin = static_cast<int>(shown.size());
        shown += piece;
        // Untimed segments add text but no word, so words holds only tagged words, in text order.
        if (words && segment.startMs != WordSegment::kUntimed) {
            words->push_back({segment.startMs, begin, static_cast<int>(shown.size())});
        }
        // Splitting stops once 400 units are reached; the last piece may overshoot, and is trimmed
        // below.
        if (shown.size() >= kMaxShownCharacters) break;
    }
    if (shown.size() > kMaxShownCharacters) {
        qsizetype end = kMaxShownCharacters;
        // If the unit at index 399 is a high surrogate, cutting at 399 keeps its pair whole
        // instead of leaving half a character.
        if (shown[end - 1].isHighSurrogate()) --end;
        shown.truncate(end);
        // Words starting at or past the cut are dropped, and the last one kept ends no later than
        // the cut.
        if (words) {
            while (!words->empty() && words->back().begin >= end) words->pop_back();
            if (!words->empty())
                words->back().end = std::min(words->back().end, static_cast<int>(end));
        }
    }
    return shown;
}

}  // namespace tavimo
