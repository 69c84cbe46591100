/*
 * ParseLyricText turns each '[' into a line break, splits each line at ']' into time tags and a
 * trailing text, and reads the tags with ParseTimeTag. SortLyricEntries then stores the texts in a
 * LyricTables and emits the entries in exchange-sort order.
 */
#pragma once

// The LRC parser written the slow, literal way: text replacements, splits and the quadratic
// exchange sort. The tests check the real parser against it and the benchmark times it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/localtext.h"
#include "lyrics/lrcparser.h"
#include "lyrics/lyrictables.h"

namespace tavimo::reference {

inline std::int32_t ParseTimeTag(const LocalText& tag) {
    const std::vector<LocalText> pieces = SplitText(tag, ":");
    // Exactly two pieces are minutes and seconds: "01:02.5" gives 60000 + 2500 = 62500. Any other
    // count reads the whole tag as seconds.
    const double ms = pieces.size() == 2
                          ? ReadNumber(pieces[0]) * 60000.0 + ReadNumber(pieces[1]) * 1000.0
                          : ReadNumber(tag) * 1000.0;
    return ToInt32(ms);
}

inline LyricTables SortLyricEntries(std::vector<TagEntry> entries,
                                    const std::vector<LocalText>& texts) {
    LyricTables tables;
    std::vector<LyricTables::TextId> ids;
    for (const LocalText& text : texts) ids.push_back(tables.AddText(text));
    const std::size_t n = entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            // An equal time never swaps, but a later smaller one does, which can reorder ties. For
            // A5, B5, C1 the output is C, B, A.
            if (entries[j].timeMs < entries[i].timeMs) std::swap(entries[i], entries[j]);
        }
        tables.AddEntry(entries[i].timeMs, ids[entries[i].textIndex]);
    }
    return tables;
}

inline LyricTables ParseLyricText(const LocalText& text) {
    if (text.empty()) return LyricTables();
    // Joining "][" keeps every tag of a multi-tag line on the same line after the '[' replacement.
    const LocalText joined = ReplaceText(text, "][", "]");
    const LocalText broken = ReplaceText(joined, "[", "\r\n");
    std::vector<LocalText> texts;
    std::vector<TagEntry> entries;
    for (LocalText line : SplitText(broken, "\r\n")) {
        // Text before the first tag has no ']' and is dropped.
        if (FindText(line, "]") == LocalText::npos) continue;
        std::size_t last = 0;
        // Steps by CharLength, so a ']' that is the second byte of a character never counts as the
        // last character.
        for (std::size_t i = 0; i < line.size(); i += CharLength(line, i)) last = i;
        // A trailing ']' gets a space, so the split yields an empty text part after the last tag.
        if (line.compare(last, LocalText::npos, "]") == 0) line += " ";
        const std::vector<LocalText> parts = SplitText(line, "]");
        texts.push_back(TrimSpaces(parts.back()));
        for (std::size_t p = 0; p + 1 < parts.size(); ++p) {
            entries.push_back({reference::ParseTimeTag(parts[p]), texts.size() - 1});
        }
    }
    return reference::SortLyricEntries(std::move(entries), texts);
}

}  // namespace tavimo::reference
