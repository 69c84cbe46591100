/*
 * Tests the per-song lyric offsets and the outline preference, both of which persist in the
 * program directory, and finds lyrics stored inside song tags. The offsets text holds one
 * "offset*+*path" entry per line, separated by CR LF. The fixture builds a program directory in a
 * temporary dir with song a.mp3 and a.lrc beside it. Start destroys and rebuilds the controller
 * and all test parts over that same directory, so a second call reads back what the first run
 * saved, as after a restart. Each Start loads preferences, opens the window, makes the song
 * current, starts the search and waits for it to finish.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>

#include "common/files.h"
#include "common/qt/fonts.h"
#include "common/qt/qtext.h"
#include "lyricsui/lyricoffsets.h"
#include "tests/support/id3tags.h"
#include "tests/support/lyricsparts.h"

namespace tavimo {
namespace {

TEST(LyricOffsetsText, ReadsWellFormedLinesAndWritesThemBack) {
    // "junk", "+x", an empty offset and an empty path are rejected and set bad; the zero-offset
    // line is not kept either.
    const std::string text = Local(
        "500*+*/歌曲/a.mp3\r\n-1500*+*/b*+*c.mp3\r\n"
        "junk\r\n+x*+*/c.mp3\r\n0*+*/zero.mp3\r\n*+*/d.mp3\r\n"
        "12*+*\r\n700*+*/歌曲/a.mp3");
    bool bad = false;
    const std::vector<LyricOffsets::Entry> entries = LyricOffsets::ReadText(text, &bad);
    EXPECT_TRUE(bad);
    const std::vector<LyricOffsets::Entry> expected = {
        {"/b*+*c.mp3", -1500},        // the path may hold the separator
        {Local("/歌曲/a.mp3"), 700},  // named twice: the later line counts
    };
    EXPECT_EQ(entries, expected);
    // MakeText writes entries in their order, with CR LF between lines and none after the last.
    EXPECT_EQ(LyricOffsets::MakeText(entries), Local("-1500*+*/b*+*c.mp3\r\n700*+*/歌曲/a.mp3"));
    bad = false;
    EXPECT_EQ(LyricOffsets::ReadText(LyricOffsets::MakeText(entries), &bad), entries);
    EXPECT_FALSE(bad);
    // 99999999 is clamped to kMaxOffsetMs, and the bad flag may be left out.
    EXPECT_EQ(LyricOffsets::ReadText("99999999*+*/x"),
              (std::vector<LyricOffsets::Entry>{{"/x", LyricOffsets::kMaxOffsetMs}}));
}

class LyricPrefsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallFontSubstitutes(); }

    LyricPrefsTest() {
        files.dir = FromQString(dir.path());
        song = Put("a.mp3", "x");
        Put("a.lrc", "[00:10.00]one\r\n[00:20.00]two\r\n[00:30.00]three");
        Start();
    }

    LocalText Put(const std::string& name, const std::string& bytes) {
        const LocalText path = files.dir + "/" + Local(name);
        std::ofstream(LocalToUtf8(path), std::ios::binary) << bytes;
        return path;
    }
    std::string Read(const LocalText& path) {
        std::string bytes;
        // Reads at most 1 MiB, which is plenty for these small files.
        ReadWholeFile(path, 1 << 20, bytes);
        return bytes;
    }
    // A fresh run of the player's lyrics side over the same program directory, playing the song.
    void Start() {
        // The controller goes first, before the parts it was built from are replaced.
        controller.reset();
        parts = std::make_unique<LyricsTestParts>();
        parts->settings.lyricColor = 0x0000FF;
        // White highlight text lets the outline test count the black rim as dark pixels.
        parts->settings.highlightColor = 0xFFFFFF;
        parts->main.show();
        controller = std::make_unique<LyricsController>(parts->Parts());
        controller->LoadPreferences(files);
        controller->Open();
        parts->playlist.AddSongEntry(song);
        parts->playlist.SetCurrentIndex(1);
        parts->media.Open(song);
        parts->media.Play(0);
        controller->StartSearch();
        // Waiting makes the search result visible before any check reads the window.
        controller->Search().WaitIdle();
    }
    QString CurrentAt(std::int32_t ms) {
        parts->media.Play(ms);
        controller->View().ShowLyricsAt(ms, false);
        return controller->Window()->lines[5]->text();
    }

    QTemporaryDir dir;
    ProgramFiles files;
    LocalText song;
    std::unique_ptr<LyricsTestParts> parts;
    std::unique_ptr<LyricsController> controller;
};

TEST_F(LyricPrefsTest, NudgeMovesTheLinesAndIsKeptForTheSong) {
    EXPECT_EQ(CurrentAt(19000), QStringLiteral("one"));
    LyricsWindow* w = controller->Window();
    // Each step is 500 ms: ']' then '+' give 1000, so at 19000 ms the lookup sees 20000 and shows
    // "two".
    QTest::keyClick(w, Qt::Key_BracketRight);  // half a second earlier
    QTest::keyClick(w, Qt::Key_Plus);
    EXPECT_EQ(controller->View().UserOffset(), 1000);
    EXPECT_EQ(CurrentAt(19000), QStringLiteral("two"));
    EXPECT_TRUE(w->noteLabel->isVisibleTo(w));
    EXPECT_EQ(w->noteLabel->text(), Ui("歌词提前 1.0 秒"));
    // The offset is written as soon as it changes, under the song's full path.
    EXPECT_EQ(Read(files.LyricOffsetsFile()), "1000*+*" + song);

    // Three steps later: 1000 - 3 * 500 = -500, so 20499 looks up 19999, still "one".
    w->laterAction->trigger();
    w->laterAction->trigger();
    w->laterAction->trigger();
    EXPECT_EQ(w->noteLabel->text(), Ui("歌词推迟 0.5 秒"));
    EXPECT_EQ(CurrentAt(20499), QStringLiteral("one"));
    EXPECT_EQ(CurrentAt(20500), QStringLiteral("two"));

    // After a restart the song plays with its nudge; the lyric file and the song are untouched.
    Start();
    EXPECT_EQ(controller->View().UserOffset(), -500);
    EXPECT_EQ(CurrentAt(20499), QStringLiteral("one"));
    EXPECT_EQ(Read(song), "x");
    EXPECT_EQ(Read(files.dir + "/a.lrc"), "[00:10.00]one\r\n[00:20.00]two\r\n[00:30.00]three");

    controller->Window()->resetAction->trigger();
    EXPECT_EQ(controller->Window()->noteLabel->text(), Ui("歌词时间已恢复"));
    EXPECT_EQ(CurrentAt(20000), QStringLiteral("two"));
    // Resetting removes the song's entry, and with no entries left the file is empty.
    EXPECT_EQ(Read(files.LyricOffsetsFile()), "");
}

TEST_F(LyricPrefsTest, OffsetsFileIsReplacedWholeNotRewrittenInPlace) {
    controller->NudgeLyrics(500);
    struct stat before {};
    ASSERT_EQ(stat(LocalToUtf8(files.LyricOffsetsFile()).c_str(), &before), 0);
    controller->NudgeLyrics(500);
    struct stat after {};
    ASSERT_EQ(stat(LocalToUtf8(files.LyricOffsetsFile()).c_str(), &after), 0);
    // A new inode shows a fresh file renamed over the old one rather than the old file rewritten.
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old one
    EXPECT_EQ(Read(files.LyricOffsetsFile()), "1000*+*" + song);
    // No leftover temporary file stays after the rename.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.tmp-*"}, QDir::Files).size(), 0);
}

TEST_F(LyricPrefsTest, AnUnreadableOffsetsFileIsSetAsideBeforeTheFirstSave) {
    controller.reset();
    // One byte over kMaxFileBytes makes the offsets file unreadable.
    const std::string junk(LyricOffsets::kMaxFileBytes + 1, 'x');
    Put("Tavimo音乐播放器歌词偏移.ini", junk);
    Start();
    controller->NudgeLyrics(500);
    EXPECT_EQ(Read(files.LyricOffsetsFile()), "500*+*" + song);
    // The unreadable file is kept under a ".bad-" name with all its bytes, and a fresh file is
    // written in its place.
    const QStringList aside = QDir(dir.path()).entryList({"*.bad-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(dir.filePath(aside[0])).size(), static_cast<qint64>(junk.size()));
}

TEST_F(LyricPrefsTest, OutlineIsOffByDefaultAndKept) {
    LyricsWindow* w = controller->Window();
    EXPECT_FALSE(w->outlineAction->isChecked());
    EXPECT_FALSE(w->lines[5]->Outline());
    CurrentAt(10000);
    w->statusLabel->hide();
    // Hiding the status label leaves only the line text in the grabbed image.
    const QImage plain = w->grab(w->lines[5]->geometry()).toImage();

    w->outlineAction->trigger();
    EXPECT_EQ(Read(files.LyricOutlineFile()), "1");
    for (LyricLabel* line : w->lines) EXPECT_TRUE(line->Outline());
    // White text gets a black rim: more dark pixels than without it.
    const auto dark = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 40;
        }
        return n;
    };
    // A margin of 20 pixels keeps stray dark pixels from the smoothing from passing the test.
    EXPECT_GT(dark(w->grab(w->lines[5]->geometry()).toImage()), dark(plain) + 20);

    Start();
    EXPECT_TRUE(controller->Window()->outlineAction->isChecked());
    EXPECT_TRUE(controller->Window()->lines[0]->Outline());
    controller->Window()->outlineAction->trigger();
    EXPECT_EQ(Read(files.LyricOutlineFile()), "0");
    EXPECT_FALSE(controller->Window()->lines[0]->Outline());
}

TEST_F(LyricPrefsTest, LyricsInsideTheSongAreFoundAfterTheThreePlaces) {
    const std::string body(2048, '\xFF');
    const LocalText sylt = Put("sylt.mp3", SyltTag({{10000, "嵌入一"}, {20000, "嵌入二"}}) + body);
    const LocalText uslt = Put("uslt.mp3", UsltTag("[00:10.00]文本一\r\n[00:20.00]文本二") + body);
    std::string damaged = SyltTag({{10000, "x"}});
    damaged[9] = 0x7F;  // a size beyond the end of the file
    const LocalText broken = Put("broken.mp3", damaged);
    const LocalText plain = Put("plain.mp3", UsltTag("no time tags here") + body);
    for (const LocalText& path : {sylt, uslt, broken, plain}) parts->playlist.AddSongEntry(path);
    LyricsWindow* w = controller->Window();
    const auto play = [&](int index) {
        parts->playlist.SetCurrentIndex(index);
        controller->StartSearch();
        controller->Search().WaitIdle();
    };
    struct Case {
        int index;
        const char* shown;  // at 20 s; null: not found
    } cases[] = {{2, "嵌入二"}, {3, "文本二"}, {4, nullptr}, {5, nullptr}, {1, "two"}};
    for (const Case& c : cases) {
        play(c.index);
        EXPECT_EQ(w->notFoundLabel->isVisibleTo(w), c.shown == nullptr) << c.index;
        if (c.shown) {
            EXPECT_EQ(CurrentAt(20000), Ui(c.shown)) << c.index;
        }
    }

    // A lyric file beside the song, in the lyrics folder or associated wins over the tag.
    Put("sylt.lrc", "[00:20.00]beside");
    play(2);
    EXPECT_EQ(CurrentAt(20000), QStringLiteral("beside"));
    std::remove(LocalToUtf8(files.dir + "/sylt.lrc").c_str());
    QDir(dir.path()).mkdir("lrc");
    Put("lrc/sylt.lrc", "[00:20.00]folder");
    // The folder path ends in "/", and the lyric file inside it is found by the song's name.
    parts->settings.lyricsFolder = files.dir + "/lrc/";
    play(2);
    EXPECT_EQ(CurrentAt(20000), QStringLiteral("folder"));
}

}  // namespace
}  // namespace tavimo
