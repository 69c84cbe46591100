#include "lyrics/embeddedlyrics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "tests/support/id3tags.h"

namespace tavimo {
namespace {

std::vector<std::pair<std::int32_t, std::string>> Entries(const LyricTables& tables) {
    std::vector<std::pair<std::int32_t, std::string>> out;
    for (std::size_t k = 0; k < tables.Count(); ++k) {
        out.emplace_back(tables.LyricTimes()[k], LocalToUtf8(tables.LyricText(k)));
    }
    return out;
}

TEST(EmbeddedLyrics, SyltLinesBecomeEntriesInTimeOrder) {
    LyricTables tables;
    ASSERT_TRUE(ParseEmbeddedLyrics(
        SyltTag({{12000, "第二行"}, {1500, "\n第一行 "}, {12000, "同时"}}), tables));
    EXPECT_EQ(Entries(tables), (std::vector<std::pair<std::int32_t, std::string>>{
                                   {1500, "第一行"}, {12000, "第二行"}, {12000, "同时"}}));
}

TEST(EmbeddedLyrics, UsltCountsOnlyWithLrcTimeTags) {
    LyricTables tables;
    ASSERT_TRUE(ParseEmbeddedLyrics(
        UsltTag("[ti:歌]\n[offset:-200]\r\n[00:01.00]一\r\n[00:02.50]二"), tables));
    EXPECT_EQ(tables.OffsetMs(), -200);
    // Parsed as a lyric file is: the header tags are entries too.
    const auto entries = Entries(tables);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), (std::pair<std::int32_t, std::string>{2500, "二"}));

    // The same text in a user-defined frame, as FFmpeg and some players write it.
    for (const char* name : {"LYRICS", "UNSYNCEDLYRICS", "USLT"}) {
        LyricTables txxx;
        ASSERT_TRUE(ParseEmbeddedLyrics(TxxxTag(name, "[00:03.00]three"), txxx)) << name;
        EXPECT_EQ(Entries(txxx),
                  (std::vector<std::pair<std::int32_t, std::string>>{{3000, "three"}}));
    }

    LyricTables untouched;
    untouched.Append(7, "keep");
    EXPECT_FALSE(ParseEmbeddedLyrics(UsltTag("plain words, no times [chorus]"), untouched));
    EXPECT_FALSE(ParseEmbeddedLyrics(
        SyltTag({{1, "x"}}, TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMpegFrames),
        untouched));
    EXPECT_FALSE(ParseEmbeddedLyrics(TxxxTag("COMMENT", "[00:03.00]three"), untouched));
    EXPECT_FALSE(ParseEmbeddedLyrics("", untouched));
    EXPECT_FALSE(ParseEmbeddedLyrics("not a tag at all", untouched));
    EXPECT_EQ(Entries(untouched), (std::vector<std::pair<std::int32_t, std::string>>{{7, "keep"}}));
}

TEST(EmbeddedLyrics, DamagedTagsCountAsNoneAndNeverCrash) {
    const std::string good = SyltTag({{1000, "a"}, {2000, "b"}, {3000, "c"}});
    LyricTables tables;
    // Cut short, a size that runs past the end, a frame size that does.
    std::string longer = good;
    longer[9] = 0x7F;
    std::string frame = good;
    frame[10 + 4 + 3] = 0x7F;  // the SYLT frame's size
    for (const std::string& bad : {good.substr(0, 14), good.substr(0, good.size() / 2), longer}) {
        ParseEmbeddedLyrics(bad, tables);  // must not crash; what it finds is a whole table
    }
    ParseEmbeddedLyrics(frame, tables);
    // Random damage anywhere in the tag, many times (the sanitizers check every read).
    std::mt19937 random(17);
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = good;
        for (int i = 0; i < 4; ++i) {
            damaged[random() % damaged.size()] = static_cast<char>(random());
        }
        LyricTables out;
        if (ParseEmbeddedLyrics(damaged, out)) {
            EXPECT_EQ(out.LyricTimes().size(), out.Count());
        }
    }
}

TEST(EmbeddedLyrics, ReadsOnlyTheTagOfARegularFile) {
    const std::string dir = testing::TempDir();
    const std::string song = dir + "/embedded_test.mp3";
    std::ofstream(song, std::ios::binary) << UsltTag("[00:01.00]x") << std::string(4096, '\xFF');
    LyricTables tables;
    EXPECT_TRUE(ReadEmbeddedLyrics(Utf8ToLocal(song), tables));
    EXPECT_EQ(Entries(tables), (std::vector<std::pair<std::int32_t, std::string>>{{1000, "x"}}));

    // A tag whose size passes the end of the file, a folder, a missing file.
    std::string cut = UsltTag("[00:01.00]x");
    cut[9] = 0x7F;
    std::ofstream(song, std::ios::binary | std::ios::trunc) << cut;
    for (const std::string& path : {song, dir, dir + "/missing.mp3"}) {
        LyricTables none;
        EXPECT_FALSE(ReadEmbeddedLyrics(Utf8ToLocal(path), none)) << path;
    }
}

}  // namespace
}  // namespace tavimo
