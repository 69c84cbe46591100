#pragma once

// Timing beyond the lyric tables: the file's [offset:N] header and the word tags of enhanced
// lyric files (<mm:ss.xx> before each word). The tables keep these as they are in the file; the
// view applies them when it compares times with the playback position.

#include <cstdint>
#include <string_view>
#include <vector>

#include "lyrics/lyrictables.h"

namespace tavimo {

// The value of the last well-formed [offset:N] tag of an LRC text (N in milliseconds, optional
// sign; positive means the lyrics come earlier), 0 when there is none. Tags whose value is not a
// whole number are ignored; the value saturates at the 32-bit limits.
std::int32_t ReadLyricOffset(std::string_view text);

// The position the lyric times are compared with: the playback position moved by an offset
// (positive: the lyrics come earlier), saturated at the 32-bit limits.
std::int32_t ShiftedPosition(std::int32_t positionMs, std::int64_t offsetMs);

// The number of the last entry whose time is not after the position (1-based, 0 when none).
std::int32_t CurrentLineAt(const LyricTables& tables, std::int32_t positionMs);

// One piece of a lyric text between word tags. The piece before the first tag has no time.
struct WordSegment {
    static constexpr std::int32_t kUntimed = INT32_MIN;
    std::int32_t startMs = kUntimed;
    std::string_view text;  // a piece of the text given to SplitWordTags
};

// The text cut at its word tags (<m:ss>, <mm:ss.x>, <mm:ss.xx>, <mm:ss.xxx>, or ':' before the
// fraction), the tags left out. A text without word tags is one untimed segment.
std::vector<WordSegment> SplitWordTags(std::string_view text);

// True when the text carries at least one word tag.
bool HasWordTags(std::string_view text);

}  // namespace tavimo
