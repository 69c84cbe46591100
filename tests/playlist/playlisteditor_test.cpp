/*
 * Tests PlaylistEditor, which turns user actions into Playlist changes, a save of the playlist
 * file and a request to start a song. The actions covered are the file dialog, the folder dialog,
 * drops, command-line arguments and the remove commands. The fixture wires one editor to a real
 * Playlist with a RowsView, to a FakeMediaPlayer whose log records player calls, and to
 * ScriptedDialogs that hand back queued answers and record what was asked. Each test then checks
 * the list, the saved file parsed back through ParsePlaylist, the selected row, the current index
 * and the indexes passed to the start callback.
 */
#include "playlist/playlisteditor.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/filenames.h"
#include "common/files.h"
#include "common/programfiles.h"
#include "playlist/playlistfile.h"
#include "tests/playlist/rowsview.h"
#include "tests/playlist/testfiles.h"
#include "tests/support/fakemediaplayer.h"
#include "tests/support/scripteddialogs.h"

namespace tavimo {
namespace {

class PlaylistEditorTest : public ::testing::Test {
protected:
    // The lambda records each index the editor asks to start instead of playing it; the editor is
    // declared last, so the members it refers to already exist.
    PlaylistEditorTest()
        : editor(list, media, dialogs, files, [this](int index) { started.push_back(index); }) {
        list.SetView(&view);
    }

    // Saved() and SavedPaths() both look for this fixed name inside the test folder.
    LocalText File() const { return folder / Local("Tavimo音乐播放器默认列表.ini"); }
    bool Saved() const { return PathExists(File()); }
    // The songs the file holds, as loading it would give them.
    std::vector<LocalText> SavedPaths() const {
        const auto content = ParsePlaylist(TestFolder::Read(File()));
        // A file that does not parse yields a one-element sentinel list, so the comparison fails
        // with a readable value instead of dereferencing an empty optional.
        return content ? content->paths : std::vector<LocalText>{"<not a playlist>"};
    }
    void AddSongs(std::initializer_list<const char*> paths) {
        for (const char* path : paths) list.AddSongEntry(path);
    }
    // Song `index` as the playing one, as a song start leaves it.
    void Play(int index) {
        // Tests that call Play clear media.log afterwards, so these set-up calls are not counted
        // as the editor's.
        media.Open(list.SongPath(index));
        media.Play(-1);
        list.SetCurrentIndex(index);
        view.SelectRow(index - 1);
    }
    void ExpectMessage(const char* text, const char* title, int flags) {
        // ASSERT stops the helper before messages[0] is read when no message, or more than one,
        // was shown.
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, Local(text));
        EXPECT_EQ(dialogs.messages[0].title, Local(title));
        EXPECT_EQ(dialogs.messages[0].flags, flags);
    }

    TestFolder folder;
    ProgramFiles files{folder.Path()};
    Playlist list;
    RowsView view;
    FakeMediaPlayer media;
    ScriptedDialogs dialogs;
    std::vector<int> started;
    PlaylistEditor editor;
};

TEST_F(PlaylistEditorTest, AddFilesAppendsTheChosenFilesInOrder) {
    AddSongs({"/m/old.mp3"});
    list.SetCurrentIndex(1);
    dialogs.fileAnswers.push_back({"/m/c.mp3", "/m/a.mp3", "/m/typed.wav"});
    editor.AddFiles();

    ASSERT_EQ(dialogs.openCalls.size(), 1u);
    // The recorded call puts the dialog caption in text and the filter string in title.
    EXPECT_EQ(dialogs.openCalls[0].text, Local("打开MP3文件"));
    EXPECT_EQ(dialogs.openCalls[0].title, Local("MP3文件（*.mp3）|*.mp3"));
    EXPECT_EQ(dialogs.openCalls[0].flags, 1);  // several files at once
    // The chosen files are appended in the order the dialog returned them, not sorted, and each
    // gets the one-space link.
    EXPECT_EQ(list.SongPaths(),
              (std::vector<LocalText>{"/m/old.mp3", "/m/c.mp3", "/m/a.mp3", "/m/typed.wav"}));
    EXPECT_EQ(list.LyricLink(4), " ");
    EXPECT_EQ(SavedPaths(), list.SongPaths());
    // The selection lands on the last row, 0-based row 3 for the fourth song, while the current
    // index stays 1 and nothing starts or reaches the player.
    EXPECT_EQ(view.selected, 3);
    EXPECT_EQ(list.CurrentIndex(), 1);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(media.log.empty());
}

TEST_F(PlaylistEditorTest, CancelledAddFilesStillSavesAndSelectsTheLastRow) {
    editor.AddFiles();  // empty list: the header alone, nothing selected
    // Even with no answer queued, which is a cancelled dialog, the editor saves; an empty list
    // writes the header alone with no line break.
    EXPECT_EQ(TestFolder::Read(File()), PlaylistHeader());
    EXPECT_EQ(view.selected, -1);

    AddSongs({"/m/a.mp3", "/m/b.mp3"});
    editor.AddFiles();
    EXPECT_EQ(SavedPaths(), list.SongPaths());
    // Cancelled again with two songs, the file is rewritten and row 1, the last one, is selected.
    EXPECT_EQ(view.selected, 1);
    EXPECT_TRUE(dialogs.messages.empty());
}

class AddFolderTest : public PlaylistEditorTest {
protected:
    // A folder of the test folder holding these files (names ending in "/" are folders).
    LocalText MakeFolder(const char* name, std::initializer_list<const char*> entries) {
        // AddFolder reads the real file system, so the helper builds actual directories inside the
        // test folder.
        const LocalText dir = folder / Local(name);
        EXPECT_EQ(mkdir(LocalToUtf8(dir).c_str(), 0755), 0);
        for (const char* entry : entries) {
            const LocalText path = dir + "/" + Local(entry);
            // A name ending in "/" leaves a path ending in "/", which marks an entry to create as
            // a subfolder.
            if (path.back() == '/') {
                EXPECT_EQ(mkdir(LocalToUtf8(path).c_str(), 0755), 0);
            } else {
                // Files are created empty; only their names matter to AddFolder.
                TestFolder::Write(path, "");
            }
        }
        return dir;
    }
    // Builds the expected full paths: the folder text, "/", then each name.
    std::vector<LocalText> Under(const LocalText& dir, std::initializer_list<const char*> names) {
        std::vector<LocalText> paths;
        for (const char* name : names) paths.push_back(dir + "/" + Local(name));
        return paths;
    }
};

TEST_F(AddFolderTest, TakesTheMp3FilesOfOneFolderOnly) {
    // c.mp3/ is a folder with an mp3 name and e.mp3 sits inside it; neither is added, so only
    // files directly in the folder count, and the suffix check ignores case because B.MP3 is
    // taken.
    const LocalText dir = MakeFolder("songs", {"a.mp3", "B.MP3", "d.wav", "c.mp3/", "c.mp3/e.mp3"});
    AddSongs({"/m/old.mp3"});
    list.SetCurrentIndex(1);
    dialogs.folderAnswers.push_back(dir);
    editor.AddFolder();

    EXPECT_EQ(dialogs.folderPrompts, std::vector<LocalText>{Local("添加文件夹")});
    const std::vector<LocalText> added = Under(dir, {"a.mp3", "B.MP3"});
    EXPECT_EQ(list.SongPaths(), (std::vector<LocalText>{"/m/old.mp3", added[0], added[1]}));
    // Each folder song gets the one-space link.
    EXPECT_EQ(list.LyricLinks(), (std::vector<LocalText>{" ", " ", " "}));
    EXPECT_EQ(view.rows.back(), "B.MP3");
    EXPECT_EQ(SavedPaths(), list.SongPaths());
    // The selection moves to the last added row, 0-based row 2.
    EXPECT_EQ(view.selected, 2);
    EXPECT_EQ(list.CurrentIndex(), 1);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(started.empty());
}

TEST_F(AddFolderTest, NameOrderIgnoresCaseAndHiddenFilesAndLinksCount) {
    const LocalText dir =
        MakeFolder("歌曲", {"b.mp3", "C.Mp3", "A.mP3", ".hidden.mp3", "音乐.mp3", "sub/"});
    // Both links end in .mp3; the expected list keeps dangling.mp3 but not the link to a folder,
    // so a link is taken unless it resolves to a folder.
    ASSERT_EQ(symlink("sub", LocalToUtf8(dir + "/linked folder.mp3").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", LocalToUtf8(dir + "/dangling.mp3").c_str()), 0);
    // A folder text that already ends in "/" (as a root folder does) gets no second one.
    dialogs.folderAnswers.push_back(dir + "/");
    editor.AddFolder();
    // The expected order puts "." before the letters, compares letters without case and puts the
    // non-ASCII name last; .hidden.mp3 is included, so hidden names are not skipped.
    EXPECT_EQ(list.SongPaths(),
              Under(dir, {".hidden.mp3", "A.mP3", "b.mp3", "C.Mp3", "dangling.mp3", "音乐.mp3"}));
}

TEST_F(AddFolderTest, FolderOrderComparesUpperCasedNamesThenBytes) {
    // Upper-cased, "[", "\\", "]", "^" and "_" come after "Z"; letters beyond ASCII upper-case
    // too (a-umlaut meets A-umlaut); names equal upper-cased keep their byte order.
    const LocalText dir =
        MakeFolder("order", {"_a.mp3", "[x].mp3", "a.mp3", "Z.mp3", "^.mp3", "0.mp3", "äb.mp3",
                             "Äa.mp3", "b.MP3", "B.mp3", "~.mp3", "@.mp3"});
    dialogs.folderAnswers.push_back(dir);
    editor.AddFolder();
    // Worked example: "b.MP3" and "B.mp3" both upper-case to "B.MP3", so the bytes decide and "B"
    // comes before "b"; "~" sorts after "_", and both umlaut names come after every ASCII name.
    EXPECT_EQ(list.SongPaths(),
              Under(dir, {"0.mp3", "@.mp3", "a.mp3", "B.mp3", "b.MP3", "Z.mp3", "[x].mp3", "^.mp3",
                          "_a.mp3", "~.mp3", "Äa.mp3", "äb.mp3"}));
}

TEST_F(AddFolderTest, NothingFoundShowsTheMessageAndSavesNothing) {
    // None of these is taken: a .wav file, a file named just "mp3" (which a drop would accept),
    // and a folder named x.mp3.
    const LocalText empty = MakeFolder("empty", {"song.wav", "mp3", "x.mp3/"});
    AddSongs({"/m/a.mp3", "/m/b.mp3"});
    view.SelectRow(0);
    // A folder with nothing matching and a folder that does not exist give the same message, with
    // flags 0.
    for (const LocalText& answer : {empty, folder / "missing"}) {
        dialogs.messages.clear();
        dialogs.folderAnswers.push_back(answer);
        editor.AddFolder();
        ExpectMessage("没有找到MP3文件！", "信息：", 0);
    }
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(view.selected, 0);
    // No save happens when nothing is added, unlike a cancelled AddFiles, and the earlier
    // selection stays.
    EXPECT_FALSE(Saved());

    dialogs.messages.clear();
    editor.AddFolder();  // cancelled
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(Saved());
}

TEST_F(PlaylistEditorTest, DroppedFileNeedsExactlyMp3OrMP3AtTheEnd) {
    struct Case {
        LocalText path;
        bool accepted;
    } cases[] = {
        {"/m/song.MP3", true},
        {"/m/song.mp3", true},
        {"/m/missing-mp3", true},
        {"mp3", true},
        {"/m/song.Mp3", false},
        {"/m/song.mP3", false},
        {"/m/song.mp3 ", false},
        {"/m/a.wav", false},
        {"p3", false},
        {"", false},
        {"/m/a.mp3\r\n/m/b.mp3\r\n", false},
    };
    // Each case is judged against the count before it; accepted paths need not exist
    // ("/m/missing-mp3" is taken), and only the last three bytes decide, which must be exactly
    // "mp3" or "MP3".
    for (const Case& c : cases) {
        const int before = list.Count();
        started.clear();
        editor.AddDroppedFile(c.path);
        if (c.accepted) {
            EXPECT_EQ(list.Count(), before + 1) << c.path;
            EXPECT_EQ(list.SongPath(list.Count()), c.path);
            EXPECT_EQ(list.LyricLink(list.Count()), " ");
            EXPECT_EQ(SavedPaths(), list.SongPaths());
            // Each accepted drop starts the song just added, passing its 1-based index, the new
            // Count().
            EXPECT_EQ(started, std::vector<int>{list.Count()}) << c.path;
        } else {
            EXPECT_EQ(list.Count(), before) << c.path;
            EXPECT_TRUE(started.empty()) << c.path;
        }
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PlaylistEditorTest, SeveralDroppedFilesAreAddedInOrderAndTheLastAcceptedPlays) {
    AddSongs({"/m/old.mp3"});
    // Refused entries are skipped without stopping the rest, and only one start is asked for: the
    // last accepted song, at index 3.
    editor.AddDroppedFiles({"/d/a.mp3", "/d/b.txt", "/d/c.MP3", "/d/e.Mp3"});
    EXPECT_EQ(list.SongPaths(), (std::vector<LocalText>{"/m/old.mp3", "/d/a.mp3", "/d/c.MP3"}));
    EXPECT_EQ(SavedPaths(), list.SongPaths());
    EXPECT_EQ(started, (std::vector<int>{3}));
}

TEST_F(PlaylistEditorTest, CommandLineStartsTheLastSongWhenThereWereArguments) {
    struct Case {
        const char* what;
        std::vector<LocalText> args;
        int songsBefore;
        std::vector<int> started;
    } cases[] = {
        {"no arguments", {}, 2, {}},
        {"refused argument, loaded songs", {"/x/a.wav"}, 2, {2}},
        {"refused argument, empty list", {"/x/a.wav"}, 0, {0}},
        {"two songs", {"/x/a.mp3", "/x/b.mp3"}, 1, {3}},
    };
    // With arguments, the last song in the list starts even when no argument was accepted: index 2
    // with two loaded songs, 0 with an empty list; with no arguments nothing starts.
    for (const Case& c : cases) {
        list.Clear();
        // The list is cleared for each case but the file is not, so the final check sees the last
        // case's save: its one loaded song plus both arguments.
        for (int i = 0; i < c.songsBefore; ++i) list.AddSongEntry("/m/" + std::to_string(i));
        started.clear();
        editor.AddCommandLineFiles(c.args);
        EXPECT_EQ(started, c.started) << c.what;
    }
    EXPECT_EQ(SavedPaths(), (std::vector<LocalText>{"/m/0", "/x/a.mp3", "/x/b.mp3"}));
}

// The times the playlist file was replaced (a save renames a new file over it), as the kernel
// reports them. The temporary names' moves are watched too: without them the kernel would merge
// the unread moves onto the one name into a single event.
class SaveCounter {
public:
    // Keeps only the base name, since inotify names entries relative to the watched folder; the
    // descriptor is non-blocking so Saves() can drain queued events without waiting.
    SaveCounter(const LocalText& folder, const LocalText& file) {
        const std::string path = LocalToFs(file);
        name_ = path.substr(path.rfind('/') + 1);
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        watch_ = inotify_add_watch(fd_, LocalToFs(folder).c_str(), IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~SaveCounter() { close(fd_); }
    // Check Ok() before counting: a failed init or watch leaves -1, and Saves() would then read
    // nothing.
    bool Ok() const { return fd_ >= 0 && watch_ >= 0; }
    int Saves() {
        // The buffer is aligned for inotify_event, and each read returns whole event records,
        // often several at once.
        alignas(inotify_event) char buffer[64 * 1024];
        // Reads until the non-blocking descriptor has nothing left, so only events already queued
        // are counted.
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // Counts moves onto the playlist's own name only; moves of other names are read
                // and ignored.
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && name_ == event->name) ++saves_;
                // Each record is the fixed header plus len bytes of padded name, so this steps to
                // the next record.
                p += sizeof(inotify_event) + event->len;
            }
        }
        // saves_ adds up across calls, so each test creates its own counter.
        return saves_;
    }

private:
    std::string name_;
    int fd_ = -1;
    int watch_ = -1;
    int saves_ = 0;
};

// Thousands of songs in one go (the command line, or one drop) write the file once, with the
// bytes a save after every song would have left.
TEST_F(PlaylistEditorTest, ABatchOfSongsIsSavedOnceWithTheSameBytes) {
    std::vector<LocalText> args;
    Playlist expected;
    expected.AddSongEntry("/m/kept.mp3", "/l/kept.lrc");
    // Every seventh name (i % 7 == 0, such as i = 0, 7, 14) ends in .wav and is refused: 429 of
    // the 3000 arguments, leaving 2571 songs to add.
    for (int i = 0; i < 3000; ++i) {
        const LocalText path = Local("/音乐/歌 ") + std::to_string(i) + (i % 7 ? ".mp3" : ".wav");
        args.push_back(path);
        if (i % 7) expected.AddSongEntry(path);
    }
    // The expected bytes come from a separate Playlist built one song at a time, which is what a
    // save after every add would leave.
    const std::string want = FormatPlaylist(expected.SongPaths(), expected.LyricLinks());
    for (const bool dropped : {false, true}) {
        list.Clear();
        list.AddSongEntry("/m/kept.mp3", "/l/kept.lrc");
        started.clear();
        // Created right before the batch, so only the batch's replacements of the file are
        // counted.
        SaveCounter counter(folder.Path(), File());
        ASSERT_TRUE(counter.Ok());
        if (dropped)
            editor.AddDroppedFiles(args);
        else
            editor.AddCommandLineFiles(args);
        EXPECT_EQ(counter.Saves(), 1) << dropped;
        EXPECT_EQ(TestFolder::Read(File()), want) << dropped;
        EXPECT_EQ(list.SongPaths(), expected.SongPaths()) << dropped;
        // One start, for the last song: index 2572, the kept song plus 2571 accepted ones.
        EXPECT_EQ(started, std::vector<int>{expected.Count()}) << dropped;
        EXPECT_EQ(view.rows.size(), static_cast<std::size_t>(expected.Count()));
    }
}

TEST_F(PlaylistEditorTest, RemovingTheSelectedSongKeepsTheCurrentSongOrStopsIt) {
    struct Case {
        const char* what;
        int removedRow;
        int current;  // afterwards
        bool stopped;
    } cases[] = {
        {"before the playing song", 1, 3, false},
        {"the playing song", 3, 0, true},
        {"after the playing song", 4, 4, false},
    };
    for (const Case& c : cases) {
        list.Clear();
        AddSongs({"/1.mp3", "/2.mp3", "/3.mp3", "/4.mp3", "/5.mp3"});
        Play(4);
        media.log.clear();
        int stops = 0;
        editor.SetSongStoppedHandler([&] { ++stops; });
        // SelectRow takes 0-based rows, so row 3 is song 4, the playing one; removing row 1 (song
        // 2) moves the current index from 4 to 3.
        view.SelectRow(c.removedRow);
        editor.RemoveSelectedSong();
        // The handler is set again for each case; it fires, and the player logs "stop", only when
        // the removed song was the current one.
        EXPECT_EQ(stops, c.stopped ? 1 : 0) << c.what;

        std::vector<LocalText> expected = {"/1.mp3", "/2.mp3", "/3.mp3", "/4.mp3", "/5.mp3"};
        expected.erase(expected.begin() + c.removedRow);
        EXPECT_EQ(list.SongPaths(), expected) << c.what;
        EXPECT_EQ(view.rows.size(), expected.size()) << c.what;
        EXPECT_EQ(SavedPaths(), expected) << c.what;
        EXPECT_EQ(list.CurrentIndex(), c.current) << c.what;
        if (c.current > 0) {
            EXPECT_EQ(list.SongPath(c.current), "/4.mp3") << c.what;
        }
        EXPECT_EQ(media.log,
                  c.stopped ? std::vector<std::string>{"stop"} : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(media.GetState(), c.stopped ? MediaPlayer::kStopped : MediaPlayer::kPlaying);
        // After every removal no row is selected.
        EXPECT_EQ(view.selected, -1) << c.what;
    }
}

TEST_F(PlaylistEditorTest, RemovingWithoutSelectionDoesNothing) {
    AddSongs({"/1.mp3", "/2.mp3"});
    Play(1);
    view.SelectRow(-1);
    // With row -1 nothing is removed and nothing is saved.
    editor.RemoveSelectedSong();
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.CurrentIndex(), 1);
    EXPECT_FALSE(Saved());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PlaylistEditorTest, RemovingTheOnlySongLeavesTheHeaderAlone) {
    AddSongs({"/1.mp3"});
    view.SelectRow(0);
    editor.RemoveSelectedSong();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(TestFolder::Read(File()), PlaylistHeader());
    EXPECT_TRUE(media.log.empty());  // nothing was current
}

TEST_F(PlaylistEditorTest, RemoveAllOnAnEmptyListOnlyTellsSo) {
    // An empty list gets a plain message with flags 0 and no question, so no answer is queued.
    editor.RemoveAllSongs();
    ExpectMessage("没有项目，无法删除！", "信息：", 0);
    EXPECT_FALSE(Saved());
    EXPECT_TRUE(media.log.empty());
}

TEST_F(PlaylistEditorTest, RemoveAllAsksAndOnlyYesRemoves) {
    AddSongs({"/1.mp3", "/2.mp3", "/3.mp3"});
    Play(2);
    media.log.clear();
    int stops = 0;
    editor.SetSongStoppedHandler([&] { ++stops; });
    // kAnswerNo and kAnswerOk both leave everything as it was; only kAnswerYes removes. The
    // question uses flags 4, plain messages 0.
    for (int answer : {int{kAnswerNo}, int{kAnswerOk}}) {
        dialogs.messages.clear();
        dialogs.messageAnswers.push_back(answer);
        editor.RemoveAllSongs();
        ExpectMessage("真的要删除全部项目吗？", "询问：", 4);
        EXPECT_EQ(list.Count(), 3);
        EXPECT_EQ(list.CurrentIndex(), 2);
        EXPECT_FALSE(Saved());
        EXPECT_TRUE(media.log.empty());
    }

    dialogs.messageAnswers.push_back(kAnswerYes);
    editor.RemoveAllSongs();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(list.CurrentIndex(), 0);
    // Removing all stops the player once and calls the stopped handler once, then saves the header
    // alone.
    EXPECT_EQ(media.log, std::vector<std::string>{"stop"});
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(TestFolder::Read(File()), PlaylistHeader());

    // Songs added afterwards are not current until one is started.
    dialogs.fileAnswers.push_back({"/a.mp3"});
    editor.AddFiles();
    EXPECT_EQ(list.CurrentIndex(), 0);
}

}  // namespace
}  // namespace tavimo
