#pragma once

#include <QLabel>
#include <QPointer>
#include <array>
#include <cstdint>
#include <vector>

#include "lyrics/lyrictables.h"
#include "lyricsui/lyriclabel.h"

namespace tavimo {

// Shows the lyric tables in eleven labels: the current line in the middle label in the highlight
// colour, five lines before it above and five after it below. UI thread only; the label
// references outlive the lyrics window and are tested for existence.
class LyricsView {
public:
    explicit LyricsView(const LyricStore& store) : store_(store) {}

    // Labels are given top to bottom: five above, the current one, five below (any may be null
    // except the current one). Colours are 0x00BBGGRR.
    void BindLyricLabels(std::int32_t normalColor, std::int32_t highlightColor,
                         const std::array<QLabel*, 5>& above, QLabel* current,
                         const std::array<QLabel*, 5>& below);

    // Brings the labels up to date for a position in milliseconds; writes nothing unless the
    // current line changed or `force` is set. False when there is nothing to show.
    bool ShowLyricsAt(std::int32_t positionMs, bool force);
    void ClearLyricLabels();
    void ApplyLyricColors(std::int32_t normalColor, std::int32_t highlightColor);

    // The line the labels were last filled for: 1-based, 0 before the first entry.
    std::int32_t LastShownLine() const { return lastShownLine_; }

    // The user's nudge of the current song in milliseconds (positive: the lyrics come earlier),
    // added to the lyric file's own offset.
    void SetUserOffset(std::int32_t offsetMs) { userOffsetMs_ = offsetMs; }
    std::int32_t UserOffset() const { return userOffsetMs_; }

    // Milliseconds from the position until the next line's time; -1 when no line follows.
    std::int32_t MillisecondsToNextLine(std::int32_t positionMs) const;

    // The number of the last entry whose time is not after the position (0 when none).
    static std::int32_t CurrentLine(const LyricTables& tables, std::int32_t positionMs);

    // A word of the current line of an enhanced lyric file: its time and its characters
    // [begin, end) in the shown text.
    struct TimedWord {
        std::int32_t startMs;
        int begin, end;
    };

    // A lyric text as a label shows it: on one line, without control characters and without the
    // word-timing tags of enhanced lyric files (whose words go to `words` when given), and no
    // more than kMaxShownCharacters UTF-16 units of it, more than any label can hold.
    static QString DisplayText(std::string_view text, std::vector<TimedWord>* words = nullptr);
    static constexpr qsizetype kMaxShownCharacters = 400;
    static constexpr std::size_t kMaxShownRawBytes = 16 * 1024;

    // The current line carries word timing, so its fill moves between lines.
    bool FillsWords() const { return !words_.empty() && currentLineLabel_; }

    // Draws every lyric line with a one-pixel outline in a contrasting colour.
    void SetOutline(bool outline);
    bool Outline() const { return outline_; }

private:
    // The position the lyric times are compared with: both offsets applied.
    std::int32_t LyricsPosition(const LyricTables& tables, std::int32_t positionMs) const;
    void FillLyricLabels(const LyricTables& tables, std::int32_t line);
    // Moves the word fill of the current line to a (shifted) position.
    void FillWords(std::int32_t lyricsPositionMs);
    template <typename F>
    void ForEachLabel(F f);

    const LyricStore& store_;
    // Nearest to the current line first; null entries are labels not given.
    std::array<QPointer<QLabel>, 5> labelsAbove_;
    QPointer<QLabel> currentLineLabel_;
    std::array<QPointer<QLabel>, 5> labelsBelow_;
    std::int32_t lastShownLine_ = 0;
    std::int32_t userOffsetMs_ = 0;
    std::int32_t normalColor_ = 0;
    bool outline_ = false;
    // The words of the current line, when it has word tags, and when its last word ends.
    std::vector<TimedWord> words_;
    std::int32_t lastWordEndMs_ = 0;
};

}  // namespace tavimo
