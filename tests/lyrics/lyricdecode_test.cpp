#include "lyrics/lyricdecode.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/lyrics/utf16bytes.h"

namespace tavimo {
namespace {

TEST(LyricDecodeTest, DecidesTheEncoding) {
    using std::string_literals::operator""s;
    const struct {
        std::string bytes;
        LyricEncoding expected;
    } cases[] = {
        {"", LyricEncoding::Local},
        {"[00:01]A", LyricEncoding::Local},
        {"\xEF\xBB", LyricEncoding::Utf8},
        {"\xEF\xBB\x41\xFF", LyricEncoding::Utf8},  // only the first two bytes count
        {"\xFF\xFE[\0"s, LyricEncoding::Utf16Le},
        {"\xFE\xFF\0["s, LyricEncoding::Utf16Be},
        {"[00:01]caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x8E\xB5", LyricEncoding::Utf8},
        {"[00:01]\xE4\xB8\xAD\0x"s, LyricEncoding::Utf8},
        {"[00:01]\xD6\xD0\xCE\xC4", LyricEncoding::Local},  // GBK
        {"\xE4\xB8\xAD\xD6", LyricEncoding::Local},         // one bad byte spoils it
        {"\xE4\xB8", LyricEncoding::Local},                 // cut short
        {"\xC0\x80", LyricEncoding::Local},                 // overlong
        {"\xED\xA0\x80", LyricEncoding::Local},             // surrogate
        {"\xF4\x90\x80\x80", LyricEncoding::Local},         // above U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetectLyricEncoding(c.bytes), c.expected) << c.bytes;
    }
}

TEST(LyricDecodeTest, DecodesUtf8IntoLocalText) {
    using std::string_literals::operator""s;
    const struct {
        std::string utf8;
        LocalText local;
    } cases[] = {
        {"", ""},
        {"\xE4\xB8\xAD", "\xD6\xD0"},          // U+4E2D
        {"caf\xC3\xA9", "caf\xA8\xA6"},        // two-byte sequences are decoded too
        {"\xEF\xBB\xBF[00:01]a", "[00:01]a"},  // the byte-order mark goes
        {"a/b\\c\t\r\n", "a/b\\c\t\r\n"},
        {"ab\0cd ef"s, "abcd ef"},  // U+0000 is dropped, nothing else
        {"\xF0\x9F\x8E"
         "A",
         "?A"},  // one ill-formed sequence, one "?"
        {"\xFF\xFE"
         "A\xC3(",
         "??A?("},
        {"\xE4\xB8", "?"},
        {"\xED\xA0\x80", "???"},  // a surrogate: no prefix of it is well-formed past the lead
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeUtf8Text(c.utf8), c.local) << c.utf8;

    // Characters outside GBK survive as GB18030 four-byte characters, a later U+FEFF included.
    const std::string wide = "\xF0\x9F\x8E\xB5 \xE0\xA0\x80 \xEF\xBF\xBD \xEF\xBB\xBF";
    EXPECT_EQ(LocalToUtf8(DecodeUtf8Text(wide)), wide);
    EXPECT_EQ(LocalToUtf8(DecodeUtf8Text("\xEF\xBB\xBF" + wide)), wide);
}

TEST(LyricDecodeTest, DecodesUtf16IntoLocalText) {
    const std::u16string text = u"\uFEFF[00:01]\u4E2D\u00E9\U0001F3B5/x\r\n";
    const std::string expected = "[00:01]\xE4\xB8\xAD\xC3\xA9\xF0\x9F\x8E\xB5/x\r\n";
    for (const bool big : {false, true}) {
        EXPECT_EQ(LocalToUtf8(DecodeUtf16Text(Utf16Bytes(text, big), big)), expected);
        // A lone surrogate and a half unit at the end are one "?" each; U+0000 goes.
        const std::u16string bad = {u'a', 0xD800, u'b', 0, 0xDC00, u'c'};
        EXPECT_EQ(DecodeUtf16Text(Utf16Bytes(bad, big) + "x", big), "a?b?c?");
    }
}

TEST(LyricDecodeTest, TakesOtherBytesAsLocalTextUpToTheFirstZero) {
    using std::string_literals::operator""s;
    EXPECT_EQ(DecodeLyricBytes("[00:01]\xD6\xD0\r\n[00:02]B"), "[00:01]\xD6\xD0\r\n[00:02]B");
    EXPECT_EQ(DecodeLyricBytes("[00:01]A\0[00:02]B"s), "[00:01]A");
    EXPECT_EQ(DecodeLyricBytes("[00:01]\xE4\xB8\xAD"), "[00:01]\xD6\xD0");
    EXPECT_EQ(DecodeLyricBytes(Utf16Bytes(u"\uFEFF[00:01]A", false)), "[00:01]A");
}

}  // namespace
}  // namespace tavimo
