#pragma once

// LRC parsing: every bracketed tag is read as a time (header tags such as [ti:...] included),
// and every tag gives one entry carrying the text of its line.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/localtext.h"
#include "lyrics/lyrictables.h"

namespace tavimo {

struct TagEntry {
    std::int32_t timeMs;
    std::size_t textIndex;  // into the list of line texts, 0-based
};

// The inside of one tag to milliseconds: "mm:ss.xx" when it splits on ":" into exactly two
// pieces, otherwise the whole tag read as seconds. Saturates at the 32-bit limits.
std::int32_t ParseTimeTag(std::string_view tag);

// The tables of an LRC text (local text). Lines are split at CR LF and before every "[" that
// does not directly follow a "]"; a line without "]" is skipped.
LyricTables ParseLyricText(std::string_view text);

// The entries ordered by time, ties in the order that a plain exchange sort leaves them (which
// is not file order), with their texts.
LyricTables SortLyricEntries(const std::vector<TagEntry>& entries,
                             const std::vector<LocalText>& texts);

}  // namespace tavimo
