// The playlist operations against the real main window's list box.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include "app/mainwindow.h"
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

}  // namespace
}  // namespace tavimo
