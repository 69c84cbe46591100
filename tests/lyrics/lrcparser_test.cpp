#include "lyrics/lrcparser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/lyrics/lrcreference.h"

namespace tavimo {
namespace {

using Entries = std::vector<std::pair<std::int32_t, LocalText>>;

Entries EntriesOf(const LyricTables& tables) {
    Entries out;
    for (std::size_t k = 0; k < tables.Count(); ++k)
        out.emplace_back(tables.LyricTimes()[k], LocalText(tables.LyricText(k)));
    return out;
}

TEST(ParseTimeTagTest, ReadsTagsAsTheNumberReadingDoes) {
    const struct {
        const char* tag;
        std::int32_t ms;
    } cases[] = {
        {"00:12.34", 12340},
        {"01:02.5", 62500},
        {"1:2", 62000},
        {"12.5", 12500},
        {"00:02.01", 2009},   // the double sum lies just below 2010
        {"-00:01.00", 1000},  // minutes read as -0
        {":30", 30000},
        {"12:", 12000},  // the empty last piece does not count: the whole tag is read
        {"1:2:", 62000},
        {"00:12:34", 0},  // three pieces: the number at the head of the whole tag
        {"ti:Title", 0},
        {"offset:500", 500000},
        {"", 0},
        {" 1:\t2x", 62000},
        {"\xA3\xB0\xA3\xB1:\xA3\xB0\xA3\xB2\xA3\xAE\xA3\xB5", 62500},  // full-width digits
        {"1e1:1", 601000},
        {"99999999999:00", std::numeric_limits<std::int32_t>::max()},
        {"-99999999999:00", std::numeric_limits<std::int32_t>::min()},
        {"1e400", std::numeric_limits<std::int32_t>::max()},  // infinite seconds
        {"1e400:-1e400", 0},                                  // no number at all
        {"\x81:1", 0},  // the colon is the second byte of a character, not a separator
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseTimeTag(c.tag), c.ms) << c.tag;
        EXPECT_EQ(ParseTimeTag(c.tag), reference::ParseTimeTag(c.tag)) << c.tag;
    }
}

TEST(ParseTimeTagTest, MatchesTheLiteralReadingOnRandomTags) {
    const char* const atoms[] = {
        "0", "1", "2",  "5",        "9",        ".",        ":",    "-",  "+",  " ",       "e",
        "E", "x", "\t", "\xA3\xB1", "\xA3\xAE", "\xA1\xA1", "\x81", "00", "59", "99999999"};
    std::mt19937 rng(7);
    for (int round = 0; round < 200000; ++round) {
        LocalText tag;
        const int len = static_cast<int>(rng() % 9);
        for (int k = 0; k < len; ++k) tag += atoms[rng() % std::size(atoms)];
        ASSERT_EQ(ParseTimeTag(tag), reference::ParseTimeTag(tag)) << tag;
    }
}

TEST(ParseLyricTextTest, BuildsTheTables) {
    const struct {
        const char* name;
        LocalText text;
        Entries expected;
    } cases[] = {
        {"two lines", "[00:01.00]A\r\n[00:02.00]B", {{1000, "A"}, {2000, "B"}}},
        {"two tags on a line", "[00:05.00][00:01.00]X", {{1000, "X"}, {5000, "X"}}},
        {"a space breaks the pair", "[00:05.00] [00:01.00]X", {{1000, "X"}, {5000, ""}}},
        {"tag without text", "[00:03.00]", {{3000, ""}}},
        {"header tags",
         "[ti:Song]\r\n[ar:Singer]\r\n[offset:500]\r\n[00:01.00]L\r\n",
         {{0, ""}, {0, ""}, {1000, "L"}, {500000, ""}}},
        {"equal times leave file order",
         "[00:05]A\r\n[00:05]B\r\n[00:01]C",
         {{1000, "C"}, {5000, "B"}, {5000, "A"}}},
        {"] inside the text", "[00:01.00]a]b", {{0, "b"}, {1000, "b"}}},
        {"[ inside the text", "[00:01.00]a[b]c", {{0, "c"}, {1000, "a"}}},
        {"LF-only lines keep their LF", "[00:01]A\n[00:02]B\n", {{1000, "A\n"}, {2000, "B\n"}}},
        {"CR before a tag stays", "[00:01]A\r[00:02]B", {{1000, "A\r"}, {2000, "B"}}},
        {"text before the first tag", "\xEF\xBB\xBFjunk\r\n[00:01]A", {{1000, "A"}}},
        {"stray ] before the first tag", "x]y[00:01]A", {{0, "y"}, {1000, "A"}}},
        {"spaces trimmed, tabs kept",
         "[00:01] \xA1\xA1 A B\xA1\xA1 \r\n[00:02] B\t ",
         {{1000, "A B"}, {2000, "B\t"}}},
        {"no tags", "just text\r\n", {}},
        {"empty", "", {}},
        // Brackets that are the second byte of a character are no brackets.
        {"[ inside a character", "[00:02]\x81[x]y", {{0, "y"}, {2000, "y"}}},
        {"] inside a character", "[00:01]\x81][00:02]B", {{1000, "\x81]"}, {2000, "B"}}},
        {"GBK text", "[00:01]\xD6\xD0\xCE\xC4", {{1000, "\xD6\xD0\xCE\xC4"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntriesOf(ParseLyricText(c.text)), c.expected) << c.name;
        EXPECT_EQ(EntriesOf(reference::ParseLyricText(c.text)), c.expected) << c.name;
    }
}

// Random text made of the pieces that matter to the parser, many ties among the times, and a
// distinct text for most lines so that the order of equal times shows.
LocalText RandomLyricText(std::mt19937& rng) {
    const char* const atoms[] = {"[",        "]", "][", "\r\n",     "\r",   "\n",
                                 ":",        ".", " ",  "\xA1\xA1", "\x81", "\x81\x35",
                                 "\xD6\xD0", "-", "0",  "1",        "2",    "ti"};
    LocalText text;
    const int pieces = static_cast<int>(rng() % 40);
    for (int k = 0; k < pieces; ++k) {
        if (rng() % 3 == 0) {
            text += "[" + std::to_string(rng() % 3) + ":0" + std::to_string(rng() % 4) + "]" + "t" +
                    std::to_string(k);
        } else if (rng() % 5 == 0) {
            // The usual "mm:ss.xx" form and its near misses, the minutes 0 to 1000.
            const char* const tails[] = {".01]", ".99]", ".5]", ".123]", "]", ".01", ".01x]"};
            text += "[" + std::to_string(rng() % 3 == 0 ? rng() % 1001 : rng() % 3) + ":0" +
                    std::to_string(rng() % 10) + tails[rng() % std::size(tails)] + "t" +
                    std::to_string(k);
        } else {
            text += atoms[rng() % std::size(atoms)];
        }
    }
    return text;
}

TEST(ParseLyricTextTest, MatchesTheLiteralParserOnRandomText) {
    std::mt19937 rng(11);
    for (int round = 0; round < 50000; ++round) {
        const LocalText text = RandomLyricText(rng);
        ASSERT_EQ(EntriesOf(ParseLyricText(text)), EntriesOf(reference::ParseLyricText(text)))
            << text;
    }
}

// The tags of most files, at every hundredth of a minute for minutes where the reading
// rounds differently (the first) and up to three digits.
TEST(ParseLyricTextTest, ReadsEveryUsualTagAsTheLiteralReadingDoes) {
    for (const int minutes : {0, 1, 2, 9, 10, 59, 99, 100, 999}) {
        LocalText text;
        std::vector<std::int32_t> expected;
        for (int hundredths = 0; hundredths < 6000; ++hundredths) {
            char tag[32];
            std::snprintf(tag, sizeof tag, "%02d:%02d.%02d", minutes, hundredths / 100,
                          hundredths % 100);
            text += "[" + LocalText(tag) + "]x\r\n";
            expected.push_back(reference::ParseTimeTag(tag));
        }
        EXPECT_EQ(ParseLyricText(text).LyricTimes(), expected) << minutes << " minutes";
    }
}

// A long file with choruses on multi-tag lines and times on a coarse grid, so that many
// entries come out of order and many share their time: the ordering against the literal parser.
TEST(ParseLyricTextTest, MatchesTheLiteralParserOnALongFile) {
    std::mt19937 rng(5);
    LocalText text = "[ti:a]\r\n[ar:b]\r\n";
    std::int32_t t = 0;
    for (int line = 0; line < 4000; ++line) {
        t += static_cast<std::int32_t>(rng() % 6) * 500;
        const int tags = rng() % 5 == 0 ? 2 + static_cast<int>(rng() % 3) : 1;
        for (int k = 0; k < tags; ++k) {
            const std::int32_t at = t + k * 40000 - (rng() % 1000 == 0 ? 90000 : 0);
            char tag[32];
            std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", std::max(at, 0) / 60000,
                          std::max(at, 0) / 1000 % 60, std::max(at, 0) / 10 % 100);
            text += tag;
        }
        text += "\xB5\xDA" + std::to_string(line) + " \xD0\xD0\r\n";
    }
    EXPECT_EQ(EntriesOf(ParseLyricText(text)), EntriesOf(reference::ParseLyricText(text)));
}

std::vector<LocalText> NumberTexts(std::size_t n) {
    std::vector<LocalText> texts;
    for (std::size_t i = 0; i < n; ++i) texts.push_back(std::to_string(i));
    return texts;
}

void ExpectSameOrder(const std::vector<std::int32_t>& times, const char* what) {
    std::vector<TagEntry> entries;
    for (std::size_t i = 0; i < times.size(); ++i) entries.push_back({times[i], i});
    const std::vector<LocalText> texts = NumberTexts(times.size());
    // Every entry has its own text, so equal texts mean the same order, ties included.
    ASSERT_EQ(EntriesOf(SortLyricEntries(entries, texts)),
              EntriesOf(reference::SortLyricEntries(entries, texts)))
        << what << ", " << times.size() << " entries";
}

TEST(SortLyricEntriesTest, OrdersTiesAsTheExchangeSortDoes) {
    const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    ExpectSameOrder({}, "empty");
    ExpectSameOrder({5, 5, 1}, "5/5/1");
    ExpectSameOrder({kMax, kMin, kMax, 0, kMin, kMax}, "extremes");
    ExpectSameOrder(std::vector<std::int32_t>(500, 7), "all equal");
    std::vector<std::int32_t> reversed;
    for (int i = 1000; i > 0; --i) reversed.push_back(i / 3);
    ExpectSameOrder(reversed, "reverse sorted with ties");

    std::mt19937 rng(3);
    for (int round = 0; round < 100000; ++round) {
        const std::size_t n = rng() % 24;
        const std::int32_t spread = static_cast<std::int32_t>(rng() % 6) + 1;
        std::vector<std::int32_t> times;
        for (std::size_t i = 0; i < n; ++i)
            times.push_back(static_cast<std::int32_t>(rng() % spread) - spread / 2);
        ExpectSameOrder(times, "small random");
    }
    for (int round = 0; round < 20; ++round) {
        const std::size_t n = 500 + rng() % 3000;
        const std::int32_t spread = static_cast<std::int32_t>(1 + rng() % 200);
        std::vector<std::int32_t> times;
        for (std::size_t i = 0; i < n; ++i)
            times.push_back(static_cast<std::int32_t>(rng() % spread) - spread / 2);
        ExpectSameOrder(times, "large random");
    }
    // Lyric-like: headers at 0, rising times, a chorus repeated on multi-tag lines.
    for (int round = 0; round < 200; ++round) {
        std::vector<std::int32_t> times = {0, 0, 0, 0};
        std::int32_t t = 0;
        for (int line = 0; line < 80; ++line) {
            t += static_cast<std::int32_t>(rng() % 4000);
            times.push_back(t);
            if (rng() % 4 == 0) times.push_back(t + static_cast<std::int32_t>(rng() % 3) * 30000);
        }
        ExpectSameOrder(times, "lyric-like");
    }
}

}  // namespace
}  // namespace tavimo
