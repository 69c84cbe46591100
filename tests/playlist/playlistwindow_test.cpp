// The playlist operations against the real main window's list box.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "app/mainwindow.h"
#include "app/player.h"
#include "common/files.h"
#include "common/programfiles.h"
#include "common/qt/qtext.h"
#include "playlist/playlisteditor.h"
#include "playlist/playlistfile.h"
#include "tests/playlist/testfiles.h"
#include "tests/support/fakemediaplayer.h"
#include "tests/support/scripteddialogs.h"

namespace tavimo {
namespace {

class PlaylistWindowTest : public ::testing::Test {
protected:
    PlaylistWindowTest()
        : editor(state.playlist, media, dialogs, files,
                 [this](int index) { started.push_back(index); }) {
        window.show();
    }

    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < window.songList->count(); ++i) rows << window.songList->item(i)->text();
        return rows;
    }
    void ClickRow(int row) {
        QListWidget* list = window.songList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }

    TestFolder folder;
    ProgramFiles files{folder.Path()};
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
    EXPECT_EQ(Rows(), QStringList({Ui("𠀀 歌.mp3"), Ui("two words.mp3"), Ui("plain.mp3")}));
    EXPECT_EQ(window.songList->selectedItems().size(), 0);
    EXPECT_EQ(state.playlist.CurrentIndex(), 0);
}

TEST_F(PlaylistWindowTest, RemovingTheClickedRowLeavesNoRowSelected) {
    for (const char* p : {"/1.mp3", "/2.mp3", "/3.mp3", "/4.mp3"}) state.playlist.AddSongEntry(p);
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
    editor.AddFiles();  // cancelled
    EXPECT_EQ(window.SelectedRow(), 0);
    dialogs.fileAnswers.push_back({"/2.mp3", "/3.mp3"});
    editor.AddFiles();
    EXPECT_EQ(window.songList->currentRow(), 2);
    EXPECT_EQ(window.songList->selectedItems().value(0), window.songList->item(2));
}

// The whole player: start-up, the menu items and the drop target reach the playlist operations.
class PlayerPlaylistTest : public ::testing::Test {
protected:
    PlayerPlaylistTest() {
        state.files.dir = folder.Path();
        // The lyrics search is not under test here.
        player.Playback().SetSongStartedHandler([] {});
    }

    // A song file that exists (the fake component does not read it).
    LocalText Song(const char* name) {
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
    SavePlaylist(saved, state.files.PlaylistFile());

    player.Start({a, folder / "notes.txt", b});
    EXPECT_EQ(state.playlist.SongPaths(), (std::vector<LocalText>{kept, a, b}));
    EXPECT_EQ(state.playlist.LyricLink(1), "/l/kept.lrc");
    EXPECT_EQ(SavedPaths(), state.playlist.SongPaths());
    // Each accepted file starts as it is added, then the last song once more.
    EXPECT_EQ(Opened(), (std::vector<std::string>{a, b, b}));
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
    player.Start({folder / "song.wav"});
    EXPECT_EQ(state.playlist.Count(), 2);
    EXPECT_EQ(Opened(), std::vector<std::string>{last});
}

TEST_F(PlayerPlaylistTest, StartWithAForeignFileTellsAndStartsEmpty) {
    TestFolder::Write(state.files.PlaylistFile(), "[playlist]\r\nfile1=/a.mp3");
    player.Start({});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Local("列表载入失败！"));
    EXPECT_EQ(player.Main().songList->count(), 0);
    EXPECT_TRUE(media.log.empty());
}

TEST_F(PlayerPlaylistTest, MenuItemsAddAndRemoveSongs) {
    player.Start({});
    MainWindow& w = player.Main();
    dialogs.fileAnswers.push_back({Song("a.mp3"), Song("b.mp3"), Song("c.mp3")});
    w.addFilesAction->trigger();
    EXPECT_EQ(w.songList->count(), 3);

    const LocalText sub = folder / "sub";
    ASSERT_EQ(mkdir(LocalToUtf8(sub).c_str(), 0755), 0);
    TestFolder::Write(sub + "/d.mp3", "");
    dialogs.folderAnswers.push_back(sub);
    w.addFolderAction->trigger();
    EXPECT_EQ(w.songList->count(), 4);
    EXPECT_EQ(w.SelectedRow(), 3);

    w.removeSelectedAction->trigger();
    EXPECT_EQ(w.songList->count(), 3);
    EXPECT_EQ(SavedPaths().size(), 3u);

    dialogs.messageAnswers.push_back(kAnswerYes);
    w.removeAllAction->trigger();
    EXPECT_EQ(w.songList->count(), 0);
    EXPECT_EQ(TestFolder::Read(state.files.PlaylistFile()), PlaylistHeader());
}

TEST_F(PlayerPlaylistTest, DroppedFilesAreOfferedInOrderAndTheLastAcceptedPlays) {
    player.Start({});
    const LocalText a = Song("a.mp3"), b = Song("b.MP3");
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(ToQString(a)), QUrl::fromLocalFile(ToQString(folder / "c.Mp3")),
         QUrl(QStringLiteral("https://example.org/x.mp3")), QUrl::fromLocalFile(ToQString(b))});
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(150, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&player.Main(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(150, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&player.Main(), &drop);
    EXPECT_EQ(state.playlist.SongPaths(), (std::vector<LocalText>{a, b}));
    EXPECT_EQ(SavedPaths(), state.playlist.SongPaths());
    EXPECT_EQ(Opened(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(state.playlist.CurrentIndex(), 2);
}

}  // namespace
}  // namespace tavimo
