#pragma once

// The user's nudge of the lyric times, per song, kept in a file of its own in the program
// directory: one line a song, "OFFSET*+*PATH" (milliseconds, positive: the lyrics come earlier),
// lines joined by CR LF, local text, written whole and atomically after every change. Songs and
// lyric files are never written.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "common/localtext.h"

namespace tavimo {

class LyricOffsets {
public:
    // The file is capped: the oldest nudges give way when it would pass either limit.
    static constexpr std::size_t kMaxSongs = 2000;
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    // A nudge beyond ten minutes is no nudge.
    static constexpr std::int32_t kMaxOffsetMs = 600000;

    using Entry = std::pair<LocalText, std::int32_t>;  // song path, offset

    LyricOffsets() = default;
    // Loads the file at `path` (missing: no nudges); later changes are saved there.
    explicit LyricOffsets(LocalText path);

    // The nudge of a song, 0 when none.
    std::int32_t OffsetOf(const LocalText& song) const;
    // Sets a song's nudge (0 removes it), clamped to kMaxOffsetMs, and saves the file. Returns the
    // nudge kept.
    std::int32_t Set(const LocalText& song, std::int32_t offsetMs);

    const std::vector<Entry>& Entries() const { return entries_; }

    // The file's text and back. Reading skips lines that are not "NUMBER*+*PATH"; `bad` is set
    // when there were any.
    static std::vector<Entry> ReadText(std::string_view bytes, bool* bad = nullptr);
    static LocalText MakeText(const std::vector<Entry>& entries);

private:
    LocalText path_;
    std::vector<Entry> entries_;  // the most recently changed last
    // The file exists but could not be read whole: set aside before the first save replaces it.
    bool rejected_ = false;
};

}  // namespace tavimo
