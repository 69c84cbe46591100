#include "common/filenames.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace tavimo {
namespace {

// UTF-16 of a display text, for comparing with what a control shows.
std::u16string Shown(std::string_view fsName) {
    return LocalToUtf16(FsToLocal(fsName));
}

TEST(FileNamesTest, EveryKindOfNameComesBackAndShowsAsExpected) {
    struct Case {
        const char* what;
        std::string fs;        // the name on disk
        std::u16string shown;  // what the list box shows
        bool plain;            // converted as any text is
    } cases[] = {
        {"ASCII with spaces", "/music/two words.mp3", u"/music/two words.mp3", true},
        {"Chinese in UTF-8", "/\xE9\x9F\xB3\xE4\xB9\x90/\xE6\xAD\x8C.mp3", u"/音乐/歌.mp3", true},
        {"four-byte GB18030 character in UTF-8", "/m/\xF0\xA0\x80\x80 x.mp3", u"/m/𠀀 x.mp3", true},
        {"GBK bytes", "/\xE9\x9F\xB3\xE4\xB9\x90/\xD6\xD0\xCE\xC4.mp3", u"/音乐/中文.mp3", false},
        {"GB18030 four-byte bytes", "/m/\x95\x32\x82\x36.mp3", u"/m/𠀀.mp3", false},
        {"invalid in both", "/m/\xFF\x80\xFE.mp3", u"/m/???.mp3", false},
        {"UTF-8 cut short, which is GBK", "/m/\xE6\xAD.mp3", u"/m/姝.mp3", false},
        {"GBK lead byte before a dot", "/m/a\x81.mp3", u"/m/a?.mp3", false},
        {"lead byte at a piece's end", "/\x81/\xD6\xD0", u"/?/中", false},
        {"GBK with a trail byte that is ASCII", "/m/\x81\x40\x5C.mp3", u"/m/丂\\.mp3", false},
        {"CR LF inside", "/m/a\r\nb.mp3", u"/m/a\r\nb.mp3", true},
        {"empty pieces", "//x//", u"//x//", true},
    };
    for (const Case& c : cases) {
        const LocalText local = FsToLocal(c.fs);
        EXPECT_EQ(LocalToFs(local), c.fs) << c.what;
        EXPECT_EQ(Shown(c.fs), c.shown) << c.what;
        if (c.plain) {
            EXPECT_EQ(local, Utf8ToLocal(c.fs)) << c.what;
        }
    }
}

TEST(FileNamesTest, GbkNameAndItsUtf8TwinStayDifferentFiles) {
    const std::string gbk = "\xD6\xD0.mp3", utf8 = "\xE4\xB8\xAD.mp3";  // both "中.mp3"
    EXPECT_NE(FsToLocal(gbk), FsToLocal(utf8));
    EXPECT_EQ(Shown(gbk), Shown(utf8));
    EXPECT_EQ(LocalToFs(FsToLocal(gbk)), gbk);
    EXPECT_EQ(LocalToFs(FsToLocal(utf8)), utf8);
    // Local text from a GBK file (a playlist of the original platform) names the UTF-8 file.
    EXPECT_EQ(LocalToFs("\xD6\xD0.mp3"), utf8);
}

// Text operations of the program work on such names as on any other: the song's row text, the
// lyric file's name and the folder are cut at "/" and "." in whole characters.
TEST(FileNamesTest, CutsAtSlashAndDotKeepTheBytes) {
    const std::string song = "/\xD6\xD0/\x81\xFF\xD6\xD0.mp3";
    const LocalText local = FsToLocal(song);
    const std::size_t slash = local.rfind('/');
    const LocalText name = local.substr(slash + 1);
    EXPECT_EQ(LocalToFs(name), "\x81\xFF\xD6\xD0.mp3");
    EXPECT_EQ(LocalToFs(local.substr(0, local.size() - 3) + "lrc"),
              "/\xD6\xD0/\x81\xFF\xD6\xD0.lrc");
    EXPECT_EQ(LocalToFs("/lyrics/" + name.substr(0, name.size() - 3) + "lrc"),
              "/lyrics/\x81\xFF\xD6\xD0.lrc");
    // Every character boundary that CharLength finds is one of the name's own.
    std::set<std::size_t> slashes;
    for (std::size_t i = 0; i < local.size(); i += CharLength(local, i)) {
        if (local[i] == '/') slashes.insert(i);
    }
    EXPECT_EQ(slashes.size(), 2u);
}

TEST(FileNamesTest, RandomByteStringsRoundTrip) {
    std::mt19937 random(20261212);
    // Bytes that matter: slash, dot, digits (four-byte GB18030), lead and trail bytes, UTF-8.
    const std::string alphabet =
        "/.09a\x30\x39\x40\x7E\x7F\x80\x81\x84\x85\x8F\x90\xA1\xBF\xC2\xE4"
        "\xE6\xED\xF0\xF4\xFE\xFF";
    for (int n = 0; n < 200000; ++n) {
        std::string fs(random() % 12, '\0');
        for (char& c : fs) {
            c = random() % 3 == 0 ? static_cast<char>(1 + random() % 255)
                                  : alphabet[random() % alphabet.size()];
        }
        const LocalText local = FsToLocal(fs);
        ASSERT_EQ(LocalToFs(local), fs) << n;
        // Stepping never runs over a "/" of the path.
        std::size_t pieces = 1;
        for (std::size_t i = 0; i < local.size(); i += CharLength(local, i)) {
            if (local[i] == '/') ++pieces;
        }
        ASSERT_EQ(pieces, static_cast<std::size_t>(std::count(fs.begin(), fs.end(), '/')) + 1) << n;
    }
}

}  // namespace
}  // namespace tavimo
