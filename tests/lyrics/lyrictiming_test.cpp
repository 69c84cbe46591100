/*
 * Tests the lyric offset tag, position shifting, current-line lookup and word-timing tags.
 * HighlightedText chains the steps the view uses: it parses the text, reads the [offset:] value
 * from the same text, shifts the playback position by it, and asks CurrentLineAt for the line. A
 * positive offset adds to the position, so for [offset:500] at 9500 ms the lookup sees 10000 ms
 * and reaches line A. The word-tag tests check how "<mm:ss.xx>" marks split a line into timed
 * segments, and which malformed marks stay as plain text.
 */
#include "lyrics/lyrictiming.h"

#include <gtest/gtest.h>

#include "lyrics/lrcparser.h"

namespace tavimo {
namespace {

// The text of the line the view highlights for a file's text at a position, with the file's
// offset applied ("-" before the first entry).
std::string HighlightedText(const std::string& text, std::int32_t positionMs) {
    const LyricTables tables = ParseLyricText(text);
    const std::int32_t line =
        CurrentLineAt(tables, ShiftedPosition(positionMs, ReadLyricOffset(text)));
    // CurrentLineAt counts lines from 1 and returns 0 before the first entry, hence the minus one.
    return line == 0 ? "-" : std::string(tables.LyricText(static_cast<std::size_t>(line - 1)));
}

TEST(LyricOffset, ShiftsTheHighlightedLine) {
    // The header's own entry has an empty text (at 0 ms, or at N seconds for [offset:N]).
    const std::string body = "\r\n[00:10.00]A\r\n[00:20.00]B";
    struct Case {
        const char* header;
        std::int32_t offset;
        std::int32_t at;
        const char* shown;
    } cases[] = {
        {"[ti:x]", 0, 9999, ""},
        {"[ti:x]", 0, 10000, "A"},
        {"[offset:500]", 500, 9499, "-"},  // positive: the lyrics come earlier
        {"[offset:500]", 500, 9500, "A"},
        {"[offset:500]", 500, 19500, "B"},
        {"[offset:+500]", 500, 9500, "A"},
        {"[offset:-1500]", -1500, 11499, ""},  // negative: later
        {"[offset:-1500]", -1500, 11500, "A"},
        {"[OFFSET: 2000 ]", 2000, 8000, "A"},
        {"[offset:500][offset:-500]", -500, 10499, ""},       // the last one counts
        {"[offset:-500]\r\n[offset:abc]", -500, 10500, "A"},  // nonsense is ignored
        {"[offset:1.5]", 0, 9999, ""},
        {"[offset:]", 0, 10000, "A"},
        {"[offset:12ms]", 0, 10000, "A"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(c.header) + body;
        EXPECT_EQ(ReadLyricOffset(text), c.offset) << c.header;
        EXPECT_EQ(HighlightedText(text, c.at), c.shown) << c.header << " at " << c.at;
    }
    // Values beyond the 32-bit range are clamped to its limits instead of wrapping.
    EXPECT_EQ(ReadLyricOffset("[offset:99999999999]"), INT32_MAX);
    EXPECT_EQ(ReadLyricOffset("[offset:-99999999999]"), INT32_MIN);
    // ShiftedPosition takes a 64-bit offset and saturates at the int32 bounds instead of
    // overflowing.
    EXPECT_EQ(ShiftedPosition(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(ShiftedPosition(INT32_MIN, std::int64_t{INT32_MIN} - 5), INT32_MIN);
}

TEST(LyricOffset, TablesKeepTheTagAsAnEntry) {
    const LyricTables tables = ParseLyricText("[offset:500]\r\n[00:01.00]A");
    ASSERT_EQ(tables.Count(), 2u);
    EXPECT_EQ(tables.LyricTimes()[0], 1000);
    // Entries are ordered by time: the tag, first in the text, reads as 500 s and lands after the
    // 1 s line.
    EXPECT_EQ(tables.LyricTimes()[1], 500000);
}

TEST(WordTags, SplitIntoTimedSegments) {
    const std::vector<WordSegment> s =
        SplitWordTags("pre<00:12.00>one <00:12.4>two<1:02.345>three<00:13:50>");
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].startMs, WordSegment::kUntimed);
    EXPECT_EQ(s[0].text, "pre");
    EXPECT_EQ(s[1].startMs, 12000);
    EXPECT_EQ(s[1].text, "one ");
    EXPECT_EQ(s[2].startMs, 12400);
    EXPECT_EQ(s[2].text, "two");
    EXPECT_EQ(s[3].startMs, 62345);
    EXPECT_EQ(s[3].text, "three");
    EXPECT_EQ(s[4].startMs, 13500);
    EXPECT_EQ(s[4].text, "");

    // Each of these has no complete tag, so the whole string comes back as one segment.
    for (const char* plain : {"plain", "a <b> c", "<1:>", "<00:01.00", ""}) {
        const std::vector<WordSegment> one = SplitWordTags(plain);
        ASSERT_EQ(one.size(), 1u) << plain;
        EXPECT_EQ(one[0].text, plain);
        EXPECT_FALSE(HasWordTags(plain)) << plain;
    }
    EXPECT_TRUE(HasWordTags("<00:01.00>x"));
}

TEST(WordTags, SplitBetweenChineseCharacters) {
    // The tag sits between two two-byte local characters, and both characters survive whole on
    // either side.
    const std::string text = "\xC4\xE3<00:01.00>\xBA\xC3";
    const std::vector<WordSegment> s = SplitWordTags(text);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].text, "\xC4\xE3");
    EXPECT_EQ(s[1].text, "\xBA\xC3");
    EXPECT_EQ(s[1].startMs, 1000);
}

}  // namespace
}  // namespace tavimo
