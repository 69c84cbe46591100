/*
 * Tests the playlist file format and the functions that load and save it. The format tests pin the
 * exact bytes: a fixed header, then one CRLF-separated line per song with the path and lyric link
 * joined by a fixed separator. They also check how ParsePlaylist reads edited or foreign bytes.
 * The fixture tests drive SavePlaylist and LoadPlaylist against real files in a TestFolder,
 * covering round trips, missing, foreign, unreadable and oversized files, how the next save sets a
 * rejected file aside, and a failed save.
 */
#include "playlist/playlistfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>
#include <optional>

#include "common/files.h"
#include "common/programfiles.h"
#include "common/qt/qtext.h"
#include "tests/playlist/rowsview.h"
#include "tests/playlist/testfiles.h"
#include "tests/support/scripteddialogs.h"

namespace tavimo {
namespace {

// Spelled out as raw bytes, so the tests compare against fixed file content and not against
// anything the code under test computes.
const std::string kHeader =
    "Tavimo\xD2\xF4\xC0\xD6\xB2\xA5\xB7\xC5\xC6\xF7\xC1\xD0\xB1\xED\xCE\xC4\xBC\xFE";
const std::string kSep = "*\xB8\xE8\xB4\xCA:";  // 2A B8 E8 B4 CA 3A

TEST(PlaylistFormatTest, HeaderAndSeparatorAreTheLocalBytes) {
    EXPECT_EQ(PlaylistHeader(), kHeader);
    EXPECT_EQ(PlaylistLinkSeparator(), kSep);
}

TEST(PlaylistFormatTest, FormatsByteForByte) {
    EXPECT_EQ(FormatPlaylist({}, {}), kHeader);  // no line break after the header alone
    // Lines are joined by CRLF with none after the last song, and the one-space link is written as
    // it is, so a space sits right before each line break.
    EXPECT_EQ(FormatPlaylist({"/m/a b.mp3", "/m/c.mp3"}, {" ", "/l/c.lrc"}),
              kHeader + "\r\n/m/a b.mp3" + kSep + " \r\n/m/c.mp3" + kSep + "/l/c.lrc");
}

TEST(PlaylistFormatTest, ParsesLinesOfTheFile) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<LocalText> paths, links;
    } cases[] = {
        {"header alone", kHeader, {}, {}},
        {"final line break", kHeader + "\r\n/a.mp3" + kSep + " \r\n", {"/a.mp3"}, {" "}},
        {"one-space link and a real one",
         kHeader + "\r\n/a.mp3" + kSep + " \r\n/b.mp3" + kSep + "/b.lrc",
         {"/a.mp3", "/b.mp3"},
         {" ", "/b.lrc"}},
        {"zero byte ends the text",
         kHeader + "\r\n/a.mp3" + kSep + " " + std::string(1, '\0') + "\r\n/b.mp3" + kSep + " ",
         {"/a.mp3"},
         {" "}},
        {"pieces after the second are ignored",
         kHeader + "\r\n/a.mp3" + kSep + "/a.lrc" + kSep + "x",
         {"/a.mp3"},
         {"/a.lrc"}},
        // Hand-edited lines: skipped without a path, given the one-space link without a link.
        {"empty lines", kHeader + "\r\n\r\n/a.mp3" + kSep + " \r\n\r\n", {"/a.mp3"}, {" "}},
        {"no separator", kHeader + "\r\n/a.mp3\r\n/b.mp3" + kSep, {"/a.mp3", "/b.mp3"}, {" ", " "}},
        {"empty path",
         kHeader + "\r\n" + kSep + "/x.lrc\r\n/b.mp3" + kSep + " ",
         {"/b.mp3"},
         {" "}},
        {"empty second piece", kHeader + "\r\n/a.mp3" + kSep + kSep + "/x.lrc", {"/a.mp3"}, {" "}},
    };
    // Every case must parse; the outcomes show that a NUL byte ends the text even mid-line and
    // that a trailing CRLF adds no song.
    for (const Case& c : cases) {
        const std::optional<PlaylistContent> content = ParsePlaylist(c.bytes);
        ASSERT_TRUE(content) << c.what;
        EXPECT_EQ(content->paths, c.paths) << c.what;
        EXPECT_EQ(content->links, c.links) << c.what;
    }
}

TEST(PlaylistFormatTest, HeaderIsComparedExactly) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"trailing space", kHeader + " \r\n/a.mp3" + kSep + " "},
        {"byte-order mark", "\xEF\xBB\xBF" + kHeader},
        {"UTF-8 header", "Tavimo音乐播放器列表文件\r\n/a.mp3" + kSep + " "},
        {"leading line break", "\r\n" + kHeader},
        {"header cut short", kHeader.substr(0, kHeader.size() - 2)},
    };
    // Each case adds, removes or changes bytes at the header's start or end, and none may parse,
    // so the first line must equal kHeader exactly.
    for (const Case& c : cases) EXPECT_FALSE(ParsePlaylist(c.bytes)) << c.what;
}

class PlaylistFileTest : public ::testing::Test {
protected:
    // The view is attached so tests can compare its rows after a load.
    PlaylistFileTest() { list.SetView(&view); }
    LocalText File() const { return folder / "list.ini"; }
    void ExpectLoadFailure() {
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, Local("列表载入失败！"));
        EXPECT_EQ(dialogs.messages[0].title, Local("错误！"));
        // Load failures use flags 48, unlike the editor's information messages, which use 0.
        EXPECT_EQ(dialogs.messages[0].flags, 48);
    }

    TestFolder folder;
    Playlist list;
    RowsView view;
    ScriptedDialogs dialogs;
};

TEST_F(PlaylistFileTest, RoundTripKeepsEveryByte) {
    // Spaces in paths, one-space links, and names outside GBK that only GB18030 can hold.
    const LocalText unusual = Local("/音乐/𠀀 歌€/ḿ 😀.mp3");
    // Guards the source text: the Local() name must map back to the same UTF-8, or the round trip
    // would test a different name.
    ASSERT_EQ(LocalToUtf8(unusual), "/音乐/𠀀 歌€/ḿ 😀.mp3");
    list.AddSongEntry("/music/two words.mp3");
    list.AddSongEntry(unusual, Local("/歌词/𠀀.lrc"));
    list.AddSongEntry("/music/two words.mp3");
    SavePlaylist(list, File());
    const std::string saved = TestFolder::Read(File());
    // The saved bytes hold the paths as local text, and a duplicate path is written twice.
    EXPECT_EQ(saved, kHeader + "\r\n/music/two words.mp3" + kSep + " \r\n" + unusual + kSep +
                         Local("/歌词/𠀀.lrc") + "\r\n/music/two words.mp3" + kSep + " ");

    Playlist loaded;
    RowsView loadedView;
    loaded.SetView(&loadedView);
    ASSERT_TRUE(LoadPlaylist(loaded, dialogs, File()));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(loaded.SongPaths(), list.SongPaths());
    EXPECT_EQ(loaded.LyricLinks(), list.LyricLinks());
    EXPECT_EQ(loadedView.rows, view.rows);
    EXPECT_EQ(loadedView.rows[1], Local("ḿ 😀.mp3"));
    // Loading sets no current song and selects no row.
    EXPECT_EQ(loaded.CurrentIndex(), 0);
    EXPECT_EQ(loadedView.selected, -1);

    // Saving what was loaded gives back the same bytes.
    SavePlaylist(loaded, File());
    EXPECT_EQ(TestFolder::Read(File()), saved);
}

TEST_F(PlaylistFileTest, EmptyPlaylistIsTheHeaderAlone) {
    SavePlaylist(list, File());
    EXPECT_EQ(TestFolder::Read(File()), kHeader);
    list.AddSongEntry("/old.mp3");
    // LoadPlaylist replaces the list's songs, so the song added before it is gone; a header-only
    // file loads as a success with no message.
    EXPECT_TRUE(LoadPlaylist(list, dialogs, File()));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PlaylistFileTest, MissingFileLeavesThePlaylistSilently) {
    list.AddSongEntry("/kept.mp3");
    EXPECT_FALSE(LoadPlaylist(list, dialogs, File()));
    EXPECT_EQ(list.SongPaths(), std::vector<LocalText>{"/kept.mp3"});
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(PathExists(File()));  // loading never writes
}

TEST_F(PlaylistFileTest, ForeignFileShowsTheMessageAndKeepsPlaylistAndFile) {
    const std::string foreign = "\xEF\xBB\xBF" + kHeader + "\r\n/b.mp3" + kSep + " ";
    TestFolder::Write(File(), foreign);
    list.AddSongEntry("/kept.mp3");
    // Foreign bytes give false and the error message, and neither the list nor the file on disk
    // changes.
    EXPECT_FALSE(LoadPlaylist(list, dialogs, File()));
    ExpectLoadFailure();
    EXPECT_EQ(list.SongPaths(), std::vector<LocalText>{"/kept.mp3"});
    EXPECT_EQ(view.rows, std::vector<LocalText>{"kept.mp3"});
    EXPECT_EQ(TestFolder::Read(File()), foreign);
}

TEST_F(PlaylistFileTest, UnreadableFileShowsTheMessage) {
    // A folder where the file should be cannot be read as a file.
    ASSERT_EQ(mkdir(LocalToUtf8(File()).c_str(), 0755), 0);
    EXPECT_FALSE(LoadPlaylist(list, dialogs, File()));
    ExpectLoadFailure();
}

TEST_F(PlaylistFileTest, FileOverTheCapIsTreatedAsUnreadable) {
    // A sparse file: the header, then zero bytes; refused by its size before any read.
    TestFolder::Write(File(), kHeader);
    // truncate extends the file with a hole to one byte over kMaxPlaylistFileBytes, so it is over
    // the cap without that many bytes being written.
    ASSERT_EQ(truncate(LocalToUtf8(File()).c_str(), off_t{kMaxPlaylistFileBytes} + 1), 0);
    EXPECT_FALSE(LoadPlaylist(list, dialogs, File()));
    ExpectLoadFailure();
}

TEST_F(PlaylistFileTest, ARejectedFileIsSetAsideByTheFirstSave) {
    struct Case {
        const char* what;
        std::string bytes;  // empty: a sparse file over the cap
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + kHeader + "\r\n/b.mp3" + kSep + " "},
        {"LF line ends", kHeader + "\n/b.mp3" + kSep + " \n/c.mp3" + kSep + " "},
        {"UTF-8 header", "Tavimo音乐播放器列表文件\r\n/b.mp3" + kSep + " "},
        {"over the cap", ""},
    };
    // Each case gets its own folder, so set-aside files from earlier cases are not counted.
    for (const Case& c : cases) {
        TestFolder dir;
        const LocalText file = dir / "list.ini";
        TestFolder::Write(file, c.bytes.empty() ? kHeader : c.bytes);
        if (c.bytes.empty()) {
            ASSERT_EQ(truncate(LocalToUtf8(file).c_str(), off_t{kMaxPlaylistFileBytes} + 1), 0);
        }
        struct stat before;
        // The inode is noted before loading, so the check below can show the set-aside file is the
        // same file renamed, not a copy.
        ASSERT_EQ(stat(LocalToUtf8(file).c_str(), &before), 0);

        Playlist loaded;
        ScriptedDialogs quiet;
        bool rejected = false;
        // rejected is an out flag: the load sets it for a file it refused, and the next save given
        // it renames that file aside and clears the flag.
        EXPECT_FALSE(LoadPlaylist(loaded, quiet, file, &rejected)) << c.what;
        EXPECT_TRUE(rejected) << c.what;
        loaded.AddSongEntry("/new.mp3");
        SavePlaylist(loaded, file, &rejected);
        EXPECT_FALSE(rejected) << c.what;
        EXPECT_EQ(TestFolder::Read(file), kHeader + "\r\n/new.mp3" + kSep + " ") << c.what;

        // The old file, whole, under a dated name beside the new one.
        const QStringList aside = QDir(QString::fromStdString(LocalToUtf8(dir.Path())))
                                      .entryList({"list.ini.bad-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << c.what;
        // The set-aside name is the file name, ".bad-", then a group of eight digits and a group
        // of six.
        EXPECT_TRUE(
            QRegularExpression("^list\\.ini\\.bad-\\d{8}-\\d{6}$").match(aside[0]).hasMatch())
            << aside[0].toStdString();
        const LocalText kept = dir / FromQString(aside[0]);
        struct stat after;
        ASSERT_EQ(stat(LocalToUtf8(kept).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_size, before.st_size) << c.what;
        if (!c.bytes.empty()) {
            EXPECT_EQ(TestFolder::Read(kept), c.bytes) << c.what;
        }

        // Later saves replace the new file only.
        SavePlaylist(loaded, file, &rejected);
        // Two files remain, the new list and the one set aside, because the second save ran with
        // rejected already false.
        EXPECT_EQ(QDir(QString::fromStdString(LocalToUtf8(dir.Path())))
                      .entryList(QDir::Files | QDir::Hidden)
                      .size(),
                  2)
            << c.what;
    }
}

TEST_F(PlaylistFileTest, FailedSaveIsSilentAndTheNextSaveWritesEverything) {
    list.AddSongEntry("/a.mp3");
    SavePlaylist(list, folder / "missing-folder/list.ini");  // cannot be created
    // The failed save leaves the list as it was, and the next save to a writable path writes the
    // whole list.
    EXPECT_EQ(list.Count(), 1);
    SavePlaylist(list, File());
    EXPECT_EQ(TestFolder::Read(File()), kHeader + "\r\n/a.mp3" + kSep + " ");
}

}  // namespace
}  // namespace tavimo
