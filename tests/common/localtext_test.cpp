#include "common/localtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavimo {
namespace {

// Local-text fixtures, written as bytes: 中 D6 D0, 文 CE C4, 啊 B0 A1, U+20000 95 32 82 36
// (a four-byte character whose bytes include the ASCII digits "2" and "6").
const std::string kZhong = "\xD6\xD0";
const std::string kFour = "\x95\x32\x82\x36";
// A two-byte character whose second byte is "|" (0x7C), and one ending in "\" (0x5C).
const std::string kPipeTrail = "\xD5\x7C";
const std::string kSlashTrail = "\x95\x5C";

TEST(CharLength, StepsOverWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t at, expected;
    } cases[] = {
        {"a", 0, 1},
        {kZhong, 0, 2},
        {kFour, 0, 4},
        {"\x81\x30", 0, 2},  // a four-byte lead cut short never runs past the end
        {"\xD6", 0, 1},
        {"\x80\x30\x30\x30", 0, 2},  // 0x80 is no four-byte lead
        {"\xFF\x30\x81\x30", 0, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(CharLength(c.text, c.at), c.expected) << c.text;
}

TEST(SplitText, FollowsThePieceRule) {
    using V = std::vector<LocalText>;
    struct Case {
        std::string text, sep;
        V expected;
    } cases[] = {
        {"", "|", {}},
        {"abc", "|", {"abc"}},
        {"a|b", "|", {"a", "b"}},
        {"|a||b|", "|", {"", "a", "", "b"}},
        {"|", "|", {""}},
        {"||", "|", {"", ""}},
        {"a*+*b*+*", "*+*", {"a", "b"}},
        {"C:/Music/Song.mp3", "/", {"C:", "Music", "Song.mp3"}},
        {"/home/x/Live/", "/", {"", "home", "x", "Live"}},
        // A separator byte inside a character never splits.
        {kPipeTrail + "|x", "|", {kPipeTrail, "x"}},
        {kFour + "2" + kFour, "2", {kFour, kFour}},
        {kZhong + "][" + kZhong, "][", {kZhong, kZhong}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitText(c.text, c.sep), c.expected) << c.text;
}

TEST(FindAndReplace, MatchOnlyOnCharacterBoundaries) {
    EXPECT_EQ(FindText(kSlashTrail + "a\\b", "\\"), 3u);
    EXPECT_EQ(FindText(kFour + "26", "26"), 4u);
    EXPECT_EQ(FindText("abc", ""), std::string::npos);
    EXPECT_EQ(FindText("abcabc", "c", 3), 5u);
    EXPECT_EQ(ReplaceText(kSlashTrail + "a\\b\\", "\\", "/"), kSlashTrail + "a/b/");
    EXPECT_EQ(ReplaceText("][x][", "][", "]["), "][x][");
    EXPECT_EQ(ReplaceText("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceText(kFour + "[", "[", "\r\n"), kFour + "\r\n");
}

// The search walks characters only from a boundary near a byte match; it must find exactly what
// a walk over every character finds, on texts mixing ASCII with lead bytes, digit trails and
// cut-short characters.
TEST(FindAndReplace, FindsWhatACharacterWalkFinds) {
    const auto walk = [](std::string_view text, std::string_view needle, std::size_t from) {
        for (std::size_t i = from; i < text.size(); i += CharLength(text, i))
            if (text.compare(i, needle.size(), needle) == 0) return i;
        return std::string_view::npos;
    };
    const std::string alphabet = std::string("ab\r\n*/25") + "\x81\xB8\xD5\x80\xFF";
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const auto randomText = [&](std::size_t length, std::uint32_t asciiRun) {
        std::string text;
        while (text.size() < length) {
            text += alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
            text.append(next(asciiRun), 'a');
        }
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        const bool longRuns = round % 3 == 0;  // long ASCII runs as well as short ones
        const std::string text = randomText(next(longRuns ? 240 : 80), longRuns ? 70 : 2);
        const std::string needle = randomText(1 + next(3), 1).substr(0, 1 + next(3));
        const std::size_t from = text.empty() ? 0 : next(static_cast<std::uint32_t>(text.size()));
        // `from` must be a boundary: take the one the walk reaches first at or after it.
        std::size_t start = 0;
        while (start < from) start += CharLength(text, start);
        ASSERT_EQ(FindText(text, needle, start), walk(text, needle, start))
            << "round " << round << ", needle of " << needle.size() << " bytes";
    }
}

TEST(LeftRightBytes, CountBytesAndClamp) {
    EXPECT_EQ(LeftBytes("song.mp3", 4), "song");
    EXPECT_EQ(RightBytes("song.mp3", 3), "mp3");
    EXPECT_EQ(RightBytes("ab", 3), "ab");
    EXPECT_EQ(LeftBytes("ab", 9), "ab");
    EXPECT_EQ(RightBytes(kZhong + "x", 2), "\xD0x");  // bytes, not characters
}

TEST(TrimSpaces, RemovesBothSpaceKindsAtTheEnds) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"  a b  ", "a b"},
        {"\xA1\xA1 x \xA1\xA1", "x"},
        {"   ", ""},
        {"", ""},
        {kZhong + " ", kZhong},
        // B1 A1 is a character; the A1 A1 seen across it at the end is not a space.
        {"x\xB1\xA1\xA1", "x\xB1\xA1\xA1"},
        {"\xA1\xA1\xA1", "\xA1"},
        {"\ta\t", "\ta\t"},
    };
    for (const Case& c : cases) EXPECT_EQ(TrimSpaces(c.text), c.expected) << c.text;
}

TEST(BytesToText, StopsAtTheFirstZeroByte) {
    EXPECT_EQ(BytesToText(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(BytesToText(std::string("\0", 1)), "");
    EXPECT_EQ(BytesToText("abc"), "abc");
}

TEST(ReadNumber, ReadsTheLongestDecimalPrefixAsAtof) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;
        double expected;
    } cases[] = {
        {"12", 12},
        {"  -3.5e2x", -350},
        {"+7", 7},
        {"1e", 1},
        {"1e+", 1},
        {"2E-1", 0.2},
        {".5", 0.5},
        {"5.", 5},
        {".", 0},
        {"-", 0},
        {"", 0},
        {"abc", 0},
        {"0x10", 0},
        {"inf", 0},
        {"nan", 0},
        {"1,5", 1},
        {"\t\n\v\f\r 4", 4},
        {"00:01.00", 0},
        {"1e999", inf},
        {"-1e999", -inf},
        {"1e-999", 0},
        {"\xA3\xB1\xA3\xB2", 12},                    // full-width 12
        {"\xA3\xAD\xA3\xB5\xA3\xAE\xA3\xB5", -5.5},  // full-width -5.5
        {"\xA1\xA1"
         "3",
         3},                                // full-width space
        {"\xA3\xB1\xA3\xE5\xA3\xB2", 100},  // full-width 1e2
        {kZhong + "1", 0},
        {"7" + kZhong, 7},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.expected) << c.text;
}

TEST(ToInt32, TruncatesAndSaturates) {
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::string text;
        std::int32_t expected;
    } cases[] = {
        {"2.9", 2},          {"-2.9", -2},        {"1e99", max},          {"-1e99", min},
        {"2147483647", max}, {"2147483648", max}, {"-2147483648", min},   {"-2147483649", min},
        {"1e999", max},      {"nothing", 0},      {"16777215", 16777215},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadInt32(c.text), c.expected) << c.text;
    EXPECT_EQ(ToInt32(std::nan("")), 0);
}

TEST(Conversion, RoundTripsEveryCharacter) {
    const std::string utf8 =
        "\xE4\xB8\xAD\xE6\x96\x87 ab \xF0\xA0\x80\x80 \xC3\xA9";  // 中文 ab 𠀀 é
    const LocalText local = Utf8ToLocal(utf8);
    EXPECT_EQ(local, kZhong + "\xCE\xC4 ab " + kFour + " \xA8\xA6");
    EXPECT_EQ(LocalToUtf8(local), utf8);
    const std::u16string utf16 = LocalToUtf16(local);
    EXPECT_EQ(utf16, u"中文 ab \U00020000 é");
    EXPECT_EQ(Utf16ToLocal(utf16), local);
}

// Every Unicode scalar value, in blocks, through both decoders and back; each becomes exactly
// one local character.
TEST(Conversion, EveryScalarValueRoundTrips) {
    constexpr char32_t kBlock = 512;
    for (char32_t first = 1; first <= 0x10FFFF; first += kBlock) {
        std::string utf8;
        std::u16string utf16;
        std::size_t count = 0;
        for (char32_t cp = first; cp < first + kBlock && cp <= 0x10FFFF; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            ++count;
            if (cp < 0x80) {
                utf8 += static_cast<char>(cp);
            } else if (cp < 0x800) {
                utf8 += static_cast<char>(0xC0 | (cp >> 6));
                utf8 += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                utf8 += static_cast<char>(0xE0 | (cp >> 12));
                utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                utf8 += static_cast<char>(0xF0 | (cp >> 18));
                utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (cp & 0x3F));
            }
            if (cp < 0x10000) {
                utf16 += static_cast<char16_t>(cp);
            } else {
                utf16 += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                utf16 += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            }
        }
        const LocalText local = Utf8ToLocal(utf8);
        ASSERT_EQ(LocalToUtf8(local), utf8) << std::hex << first;
        ASSERT_EQ(Utf16ToLocal(utf16), local) << std::hex << first;
        ASSERT_EQ(LocalToUtf16(local), utf16) << std::hex << first;
        std::size_t chars = 0;
        for (std::size_t i = 0; i < local.size(); i += CharLength(local, i)) ++chars;
        ASSERT_EQ(chars, count) << std::hex << first;
    }
}

TEST(Conversion, PrivateUseCharactersTakeTheirGb18030Of2005Codes) {
    struct Case {
        const char* utf8;
        std::string local;
    } cases[] = {
        {"\uE78D", "\xA6\xD9"},
        {"\uE796", "\xA6\xF3"},
        {"\uE816", "\xFE\x51"},
        {"\uE864", "\xFE\xA0"},
        // The characters those two-byte codes stand for elsewhere keep four-byte codes.
        {"\uFE10", "\x84\x31\x82\x36"},
        {"\u9FB4", "\x82\x35\x90\x37"},
        {"\U00020087", "\x95\x32\x90\x31"},
        {"a\uE78Db\uFE10c",
         "a\xA6\xD9"
         "b\x84\x31\x82\x36"
         "c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToLocal(c.utf8), c.local) << c.utf8;
        EXPECT_EQ(LocalToUtf8(c.local), c.utf8) << c.utf8;
    }
}

TEST(Conversion, ReplacesIllFormedInput) {
    EXPECT_EQ(Utf8ToLocal("a\xFF"
                          "b"),
              "a?b");
    EXPECT_EQ(Utf8ToLocal("a\xE4\xB8"), "a?");  // cut short at the end
    EXPECT_EQ(LocalToUtf8("a\xD6"), "a?");      // a lead byte alone at the end
    EXPECT_EQ(Utf16ToLocal(std::u16string(1, char16_t(0xD800)) + u"x"), "?x");
    EXPECT_EQ(LocalToUtf8(""), "");
}

}  // namespace
}  // namespace tavimo
