// The playlist operations against the real main window's list box.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/mainwindow.h"
#include "app/player.h"
#include "common/filenames.h"
#include "common/files.h"
#include "common/programfiles.h"
#include "common/qt/qtext.h"
#include "common/qt/qtpaths.h"
#include "lyricsui/lyricssearch.h"
#include "playlist/playlisteditor.h"
#include "playlist/playlistfile.h"
#include "tests/playlist/testfiles.h"
#include "tests/support/fakemediaplayer.h"
#include "tests/support/scripteddialogs.h"

namespace tavimo {
namespace {

class PlaylistWindowTest : public ::testing::Test {
protected:
    // The editor works on the AppState playlist that the window shows, so its changes reach the
    // real list box; the lambda only records started indexes.
    PlaylistWindowTest()
        : editor(state.playlist, media, dialogs, files,
                 [this](int index) { started.push_back(index); }) {
        // Shown so the list box lays out its items and can take the clicks below.
        window.show();
    }

    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < window.songList->count(); ++i) rows << window.songList->item(i)->text();
        return rows;
    }
    void ClickRow(int row) {
        QListWidget* list = window.songList;
        // Clicks the centre of the row's rectangle inside the viewport, so selection goes through
        // the widget as it would for a user.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }

    TestFolder folder;
    ProgramFiles files{folder.Path()};
    // The window is built from state, and the editor, declared last, from state.playlist.
    AppState state;
    MainWindow window{state};
    FakeMediaPlayer media;
    ScriptedDialogs dialogs;
    std::vector<int> started;
    PlaylistEditor editor;
};

TEST_F(PlaylistWindowTest, LoadingFillsTheListBoxWithFileNamesAndSelectsNothing) {
    Playlist source;
    source.AddSongEntry(Local("/音乐/歌手/𠀀 歌.mp3"));
    source.AddSongEntry("/m/two words.mp3", "/l/x.lrc");
    source.AddSongEntry("plain.mp3");
    SavePlaylist(source, folder / "list.ini");
    ASSERT_TRUE(LoadPlaylist(state.playlist, dialogs, folder / "list.ini"));
    // Rows show only the last piece of each path, and loading selects nothing and leaves no
    // current song.
    EXPECT_EQ(Rows(), QStringList({Ui("𠀀 歌.mp3"), Ui("two words.mp3"), Ui("plain.mp3")}));
    EXPECT_EQ(window.songList->selectedItems().size(), 0);
    EXPECT_EQ(state.playlist.CurrentIndex(), 0);
}

TEST_F(PlaylistWindowTest, RemovingTheClickedRowLeavesNoRowSelected) {
    for (const char* p : {"/1.mp3", "/2.mp3", "/3.mp3", "/4.mp3"}) state.playlist.AddSongEntry(p);
    // Row 1 is clicked first; after its removal the rows are 1, 3, 4, so clicking row 2 then
    // removes the last row, 4.mp3.
    for (int row : {1, 2}) {  // a middle row, then the last one
        ClickRow(row);
        ASSERT_EQ(window.SelectedRow(), row);
        editor.RemoveSelectedSong();
        EXPECT_EQ(window.songList->selectedItems().size(), 0) << row;
        EXPECT_EQ(window.SelectedRow(), -1);
    }
    EXPECT_EQ(Rows(), QStringList({Ui("1.mp3"), Ui("3.mp3")}));
    editor.RemoveSelectedSong();  // nothing selected now: nothing happens
    EXPECT_EQ(Rows().size(), 2);
}

TEST_F(PlaylistWindowTest, AddingSelectsTheLastRow) {
    state.playlist.AddSongEntry("/1.mp3");
    ClickRow(0);
    // A cancelled add selects the last row, which with one song is the clicked row 0.
    editor.AddFiles();  // cancelled
    EXPECT_EQ(window.SelectedRow(), 0);
    dialogs.fileAnswers.push_back({"/2.mp3", "/3.mp3"});
    editor.AddFiles();
    // Both the current row and the first selected item are checked, since a QListWidget keeps the
    // two apart.
    EXPECT_EQ(window.songList->currentRow(), 2);
    EXPECT_EQ(window.songList->selectedItems().value(0), window.songList->item(2));
}

// A row text longer than any path that names a file shows only its first 1,024 characters and
// "…" in the list box; the playlist and its file keep the path whole.
TEST_F(PlaylistWindowTest, OverlongPathsShowTheirStartInTheListBox) {
    // Builds a string by repeating one UTF-8 piece.
    const auto repeat = [](const char* utf8, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += utf8;
        return out;
    };
    struct Case {
        const char* what;
        std::string nameUtf8;
        QString row;
    } cases[] = {
        {"4,096 bytes: whole", repeat("a", 4096), Ui(repeat("a", 4096).c_str())},
        {"4,097 bytes: cut", repeat("a", 4097), Ui((repeat("a", 1024) + "…").c_str())},
        {"Chinese", repeat("歌", 3000), Ui((repeat("歌", 1024) + "…").c_str())},
        {"outside the BMP", repeat("𠀀", 2000), Ui((repeat("𠀀", 1024) + "…").c_str())},
        {"10 MB", repeat("b", 10 << 20), Ui((repeat("b", 1024) + "…").c_str())},
    };
    std::vector<LocalText> paths;
    QStringList rows;
    // Worked cut: a 4,096-byte name shows whole, while one byte more shows its first 1,024
    // characters and "…"; the cut counts characters, so 1,024 Chinese or four-byte characters are
    // kept.
    for (const Case& c : cases) {
        paths.push_back("/m/" + Local(c.nameUtf8.c_str()));
        rows << c.row;
    }
    state.playlist.AddSongEntry(paths[0]);
    // The rest go in one bulk add with kNoLyricLink for each, so both ways of adding are checked
    // for the cut.
    state.playlist.AddSongEntries({paths.begin() + 1, paths.end()},
                                  std::vector<LocalText>(paths.size() - 1, kNoLyricLink));
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(state.playlist.SongPaths(), paths);
    // The saved file holds every path whole, the 10 MB one included.
    editor.Save();
    EXPECT_EQ(TestFolder::Read(files.PlaylistFile()),
              FormatPlaylist(paths, std::vector<LocalText>(paths.size(), kNoLyricLink)));
    // Clicking the shortened row still selects row 4.
    ClickRow(4);
    EXPECT_EQ(window.SelectedRow(), 4);
}

// The whole player: start-up, the menu items and the drop target reach the playlist operations.
class PlayerPlaylistTest : public ::testing::Test {
protected:
    PlayerPlaylistTest() {
        // Set after the player is built but before any test calls Start, which reads its files
        // from this folder.
        state.files.dir = folder.Path();
        // The lyrics search is not under test here.
        player.Playback().SetSongStartedHandler([] {});
    }

    // A song file that exists (the fake component does not read it).
    LocalText Song(const char* name) {
        // Writes one byte so the song file exists and is not empty.
        const LocalText path = folder / Local(name);
        TestFolder::Write(path, "x");
        return path;
    }
    std::vector<LocalText> SavedPaths() const {
        const auto content = ParsePlaylist(TestFolder::Read(state.files.PlaylistFile()));
        return content ? content->paths : std::vector<LocalText>{"<not a playlist>"};
    }
    std::vector<std::string> Opened() const {
        std::vector<std::string> opened;
        for (const std::string& entry : media.log) {
            // Keeps log entries that begin with "open " and strips those 5 characters to get the
            // opened path.
            if (entry.rfind("open ", 0) == 0) opened.push_back(entry.substr(5));
        }
        return opened;
    }

    TestFolder folder;
    AppState state;
    FakeMediaPlayer media;
    ScriptedDialogs dialogs;
    Player player{state, media, dialogs};
};

TEST_F(PlayerPlaylistTest, StartLoadsThePlaylistAndPlaysTheCommandLineSongs) {
    const LocalText kept = Song("kept.mp3"), a = Song("a.mp3"), b = Song("歌 b.MP3");
    Playlist saved;
    saved.AddSongEntry(kept, "/l/kept.lrc");
    // Written before Start, so Start loads this list and appends the arguments after it.
    SavePlaylist(saved, state.files.PlaylistFile());

    // notes.txt is refused, and the upper-case .MP3 name is accepted.
    player.Start({a, folder / "notes.txt", b});
    EXPECT_EQ(state.playlist.SongPaths(), (std::vector<LocalText>{kept, a, b}));
    EXPECT_EQ(state.playlist.LyricLink(1), "/l/kept.lrc");
    EXPECT_EQ(SavedPaths(), state.playlist.SongPaths());
    // Only the last song starts: the songs before it would be replaced at once.
    EXPECT_EQ(Opened(), (std::vector<std::string>{b}));
    // The last argument is song 3, which is row 2 in the list box.
    EXPECT_EQ(state.playlist.CurrentIndex(), 3);
    EXPECT_EQ(player.Main().SelectedRow(), 2);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PlayerPlaylistTest, StartWithARefusedArgumentPlaysTheLastSavedSong) {
    const LocalText first = Song("1.mp3"), last = Song("2.mp3");
    Playlist saved;
    saved.AddSongEntry(first);
    saved.AddSongEntry(last);
    SavePlaylist(saved, state.files.PlaylistFile());
    // With only a refused argument, the last saved song, index 2, is opened.
    player.Start({folder / "song.wav"});
    EXPECT_EQ(state.playlist.Count(), 2);
    EXPECT_EQ(Opened(), std::vector<std::string>{last});
}

TEST_F(PlayerPlaylistTest, StartWithAForeignFileTellsAndStartsEmpty) {
    // A file in another format fails to load: one message and an empty list box.
    TestFolder::Write(state.files.PlaylistFile(), "[playlist]\r\nfile1=/a.mp3");
    player.Start({});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Local("列表载入失败！"));
    EXPECT_EQ(player.Main().songList->count(), 0);
    // Only the volume bar's start value, handed over when the window was built.
    EXPECT_EQ(media.log, std::vector<std::string>{"volume 30 30"});
}

// FIFOs in place of the three program files: the start must not wait on any of them. Should a
// reader block, a watchdog gives each FIFO a writer after the deadline, which ends the wait.
TEST_F(PlayerPlaylistTest, StartNeverWaitsOnFifosInPlaceOfItsFiles) {
    const std::vector<LocalText> files = {state.files.PlaylistFile(), state.files.SettingsFile(),
                                          state.files.SkinFile()};
    // Opening a FIFO for reading blocks until a writer appears, so a start that opened any of
    // these files that way would hang.
    for (const LocalText& file : files) ASSERT_EQ(mkfifo(LocalToFs(file).c_str(), 0644), 0);
    std::atomic<bool> started{false}, blocked{false};
    // Polls every 10 ms for up to 20 seconds; if Start has not returned by then, it records the
    // block and opens each FIFO for writing without blocking, which releases a waiting reader.
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!started && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (started) return;
        blocked = true;
        for (const LocalText& file : files) {
            const int fd = open(LocalToFs(file).c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
    });
    player.Start({});
    started = true;
    // Joined before any check, so the thread never outlives the locals it captures by reference.
    watchdog.join();
    EXPECT_FALSE(blocked);
    // The list cannot be read: told so, and the FIFO is set aside before the first save.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Local("列表载入失败！"));
    // The skin file could not be read either, so no background image is set.
    EXPECT_TRUE(player.Main().Background().isNull());
    // The first save must replace the FIFO: reading the playlist back parses the song just added.
    player.Editor().AddDroppedFiles({Song("a.mp3")});
    EXPECT_EQ(SavedPaths(), state.playlist.SongPaths());
}

TEST_F(PlayerPlaylistTest, MenuItemsAddAndRemoveSongs) {
    player.Start({});
    MainWindow& w = player.Main();
    dialogs.fileAnswers.push_back({Song("a.mp3"), Song("b.mp3"), Song("c.mp3")});
    // Triggering the actions runs the same handlers a menu click would.
    w.addFilesAction->trigger();
    EXPECT_EQ(w.songList->count(), 3);

    const LocalText sub = folder / "sub";
    ASSERT_EQ(mkdir(LocalToUtf8(sub).c_str(), 0755), 0);
    TestFolder::Write(sub + "/d.mp3", "");
    dialogs.folderAnswers.push_back(sub);
    w.addFolderAction->trigger();
    EXPECT_EQ(w.songList->count(), 4);
    // The folder's one song is appended as row 3 and selected.
    EXPECT_EQ(w.SelectedRow(), 3);

    // Removes that selected row; the save then holds three paths.
    w.removeSelectedAction->trigger();
    EXPECT_EQ(w.songList->count(), 3);
    EXPECT_EQ(SavedPaths().size(), 3u);

    // Yes is queued for the confirmation question that removing all asks.
    dialogs.messageAnswers.push_back(kAnswerYes);
    w.removeAllAction->trigger();
    EXPECT_EQ(w.songList->count(), 0);
    EXPECT_EQ(TestFolder::Read(state.files.PlaylistFile()), PlaylistHeader());
}

TEST_F(PlayerPlaylistTest, DroppedFilesAreOfferedInOrderAndTheLastAcceptedPlays) {
    player.Start({});
    const LocalText a = Song("a.mp3"), b = Song("b.MP3");
    QMimeData data;
    // Four URLs: an existing .mp3, a mixed-case name that is refused, a URL that is not a local
    // file, and an existing .MP3; only a and b are added.
    data.setUrls(
        {QUrl::fromLocalFile(ToQString(a)), QUrl::fromLocalFile(ToQString(folder / "c.Mp3")),
         QUrl(QStringLiteral("https://example.org/x.mp3")), QUrl::fromLocalFile(ToQString(b))});
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(150, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the window with QApplication::sendEvent, so no event loop is needed; the
    // enter must be accepted before the drop.
    QApplication::sendEvent(&player.Main(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(150, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&player.Main(), &drop);
    EXPECT_EQ(state.playlist.SongPaths(), (std::vector<LocalText>{a, b}));
    EXPECT_EQ(SavedPaths(), state.playlist.SongPaths());
    // Only b, the last accepted song, is opened, and it becomes current at index 2.
    EXPECT_EQ(Opened(), (std::vector<std::string>{b}));
    EXPECT_EQ(state.playlist.CurrentIndex(), 2);
}

// QTemporaryDir cannot remove names that are not UTF-8.
void RemoveTree(const std::string& dir) {
    // Removes the folder with rm -rf; the assertion fails the test if the command returns
    // non-zero.
    ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// Names of every kind, each way in: the command line, a drop, a folder. Saved, read back by a
// fresh player, played, with the lyric file beside the song found: always the very same files.
TEST_F(PlayerPlaylistTest, AnyNameSurvivesAddingSavingRestartingPlayingAndLyrics) {
    // Each name is added three ways, so the expected list below holds it three times.
    const std::string names[] = {
        "plain.mp3",
        "two words.mp3",
        "\xE6\xAD\x8C \xE6\x9B\xB2.mp3",  // UTF-8 Chinese
        "\xF0\xA0\x80\x80.mp3",           // UTF-8 of a four-byte GB18030 character
        "\xD6\xD0\xCE\xC4.mp3",           // GBK bytes
        "\x95\x32\x82\x36.mp3",           // GB18030 four-byte bytes
        "\xFF\x80\xE6.mp3",               // neither UTF-8 nor GB18030
    };
    const std::string dir = LocalToFs(folder.Path()) + "/songs";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    for (const std::string& name : names) {
        std::ofstream(dir + "/" + name) << "x";
        // Beside each song sits a lyric file with the same stem and .lrc, for FindLyricFile to
        // find later.
        std::ofstream(dir + "/" + name.substr(0, name.size() - 3) + "lrc") << "[00:01]x";
    }
    // The folder order: upper-cased, then bytes.
    const std::vector<std::string> folderOrder = {"plain.mp3",
                                                  "two words.mp3",
                                                  "\x95\x32\x82\x36.mp3",
                                                  "\xD6\xD0\xCE\xC4.mp3",
                                                  "\xE6\xAD\x8C \xE6\x9B\xB2.mp3",
                                                  "\xF0\xA0\x80\x80.mp3",
                                                  "\xFF\x80\xE6.mp3"};

    // args go through FsToLocal as argv would, the URLs percent-encode the raw bytes except "/",
    // and expected keeps the raw bytes for comparison.
    std::vector<LocalText> args;
    QList<QUrl> urls;
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        args.push_back(FsToLocal(dir + "/" + name));  // as the launcher passes argv
        urls << QUrl::fromEncoded(
            "file://" + QByteArray::fromStdString(dir + "/" + name).toPercentEncoding("/"));
        expected.push_back(dir + "/" + name);
    }
    player.Start(args);
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(150, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&player.Main(), &enter);
    QDropEvent drop(QPointF(150, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&player.Main(), &drop);
    dialogs.folderAnswers.push_back(FsToLocal(dir));
    player.Main().addFolderAction->trigger();
    const std::vector<std::string> once = expected;
    // The command line and then the drop give the names twice in listed order; the folder adds
    // them a third time in folderOrder.
    expected.insert(expected.end(), once.begin(), once.end());
    for (const std::string& name : folderOrder) expected.push_back(dir + "/" + name);

    // Compares file-system bytes, so names that are valid in neither encoding still match exactly.
    const auto fsPaths = [](const std::vector<LocalText>& paths) {
        std::vector<std::string> out;
        for (const LocalText& path : paths) out.push_back(LocalToFs(path));
        return out;
    };
    ASSERT_EQ(fsPaths(state.playlist.SongPaths()), expected);
    EXPECT_EQ(player.Main().songList->item(4)->text(), Ui("中文.mp3"));
    EXPECT_EQ(player.Main().songList->item(5)->text(), Ui("𠀀.mp3"));
    EXPECT_TRUE(dialogs.messages.empty());

    // A second player with its own state on the same folder loads the saved list, as a restart
    // would.
    AppState again;
    again.files.dir = state.files.dir;
    FakeMediaPlayer media2;
    ScriptedDialogs dialogs2;
    Player restarted{again, media2, dialogs2};
    restarted.Playback().SetSongStartedHandler([] {});
    restarted.Start({});
    ASSERT_EQ(fsPaths(again.playlist.SongPaths()), expected);
    for (int index = 1; index <= again.playlist.Count(); ++index) {
        const LocalText song = again.playlist.SongPaths()[index - 1];
        media2.log.clear();
        // Each song is played by index, and the fake's first log entry must open that exact path.
        restarted.Playback().PlaySongAt(index);
        EXPECT_EQ(media2.log.front(), "open " + song) << index;
        EXPECT_EQ(again.playlist.CurrentIndex(), index);
        // Given the song and kNoLyricLink, FindLyricFile must return the .lrc file with the same
        // stem.
        const LocalText lyrics = FindLyricFile({true, song, kNoLyricLink, ""});
        EXPECT_EQ(LocalToFs(lyrics),
                  expected[index - 1].substr(0, expected[index - 1].size() - 3) + "lrc");
    }
    EXPECT_TRUE(dialogs2.messages.empty());  // never "the song file no longer exists"
    RemoveTree(dir);
}

TEST_F(PlayerPlaylistTest, NamesThePlaylistFileCannotHoldAreNotAdded) {
    player.Start({});
    const LocalText good = Song("good.mp3");
    const std::string dir = LocalToFs(folder.Path()) + "/odd";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    std::vector<LocalText> odd;
    // None of these names is added by the folder, the drop or the file dialog; only good.mp3 gets
    // in, and no message is shown.
    for (const std::string name :
         {"a\r\nb.mp3", "line\nfeed.mp3", "cr\r.mp3", "x*\xE6\xAD\x8C\xE8\xAF\x8D:y.mp3"}) {
        std::ofstream(dir + "/" + name) << "x";
        odd.push_back(FsToLocal(dir + "/" + name));
    }
    dialogs.folderAnswers.push_back(FsToLocal(dir));
    player.Main().addFolderAction->trigger();
    std::vector<LocalText> dropped = odd;
    dropped.push_back(good);
    player.Editor().AddDroppedFiles(dropped);
    dialogs.fileAnswers.push_back(odd);
    player.Main().addFilesAction->trigger();
    EXPECT_EQ(state.playlist.SongPaths(), std::vector<LocalText>{good});
    EXPECT_EQ(SavedPaths(), state.playlist.SongPaths());
    EXPECT_TRUE(dialogs.messages.empty());
}

// What a Qt file dialog hands back for a name that is not UTF-8 still finds the file.
TEST(QtPathsTest, DialogPathsAndDroppedUrlsReachTheSameBytes) {
    TestFolder folder;
    const std::string dir = LocalToFs(folder.Path());
    ASSERT_EQ(mkdir((dir + "/\xB8\xE8").c_str(), 0755), 0);  // 歌 in GBK
    for (const std::string name : {"\xD6\xD0.mp3", "\xE4\xB8\xAD.mp3", "plain.mp3", "\xFF.mp3"}) {
        const std::string path = dir + "/\xB8\xE8/" + name;
        std::ofstream(path) << "x";
        // A name decoded with QFile::decodeName, as a dialog returns it, must map back to the
        // exact bytes.
        EXPECT_EQ(LocalToFs(LocalPathFromQt(QFile::decodeName(path.c_str()))), path);
        const QUrl url =
            QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
        // A percent-encoded file URL must give the same bytes.
        EXPECT_EQ(FsPathFromUrl(url).toStdString(), path);
    }
    // A URL that is not a local file gives an empty path, and an empty QString gives empty local
    // text.
    EXPECT_TRUE(FsPathFromUrl(QUrl("https://example.org/x.mp3")).isEmpty());
    EXPECT_EQ(LocalPathFromQt(QString()), "");
    RemoveTree(dir + "/\xB8\xE8");
}

}  // namespace
}  // namespace tavimo
