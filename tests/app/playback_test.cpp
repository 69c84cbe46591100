/*
 * Drives the Player's playback parts against a fake media component and checks what the main
 * window shows in response. The fake keeps a log of calls, a settable position and a play state.
 * The fixture counts song starts and song ends through handlers, and it saves and clears the log
 * the constructor produced, so each test sees only its own calls. Ticks are run by hand through
 * OnTick, and PlayFor moves the fake clock in half-second steps, ticking only while the window's
 * timer runs. Playlist indexes given to PlaySongAt and returned by CurrentIndex are 1-based, while
 * list rows are 0-based.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <set>

#include "app/player.h"
#include "common/qt/fonts.h"
#include "common/qt/qtext.h"
#include "tests/support/fakemediaplayer.h"
#include "tests/support/scripteddialogs.h"

namespace tavimo {
namespace {

// The caption shown when nothing plays; tests compare against it after playback stops.
const QString kIdleCaption = QString::fromUtf8("Tavimo音乐播放器");

class PlaybackTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so player sees the state, media and dialogs already
    // constructed. The handlers are attached only afterwards.
    PlaybackTest() : player(state, media, dialogs) {
        state.files.dir = FromQString(dir.path());
        player.Playback().SetSongStartedHandler([this] { ++searches; });
        player.Timer().SetSongEndedHandler([this] { ++endings; });
        // Whatever the Player's constructor sent to the component is kept here. Clearing the log
        // makes a later empty-log check mean that no call at all was made.
        startLog = media.log;
        media.log.clear();
    }

    // Adds songs that exist on disk (the fake component does not read them).
    void AddSongs(std::initializer_list<const char*> names) {
        // The file holds one byte because the fake never reads it. It only has to exist, since
        // playing a missing file shows a message instead.
        for (const char* name : names) {
            const LocalText path = FromQString(dir.path()) + "/" + Local(name);
            std::ofstream(LocalToUtf8(path)) << "x";
            state.playlist.AddSongEntry(path);
        }
    }
    // Takes the same 1-based index as PlaySongAt.
    LocalText PathOf(int index) { return state.playlist.SongPath(index); }
    MainWindow& W() { return player.Main(); }
    // Calls the tick handler directly, so a test decides exactly how many ticks happen, whatever
    // the real timer does.
    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i) player.Timer().OnTick();
    }
    // Plays on for ms, ticking every half second as the timer would.
    void PlayFor(int ms) {
        // For example, PlayFor(3000) runs six steps of 500 ms and six ticks. After the song ends
        // and the timer stops, the clock still advances but no tick runs.
        for (int t = 0; t < ms; t += 500) {
            media.Advance(500);
            if (W().playbackTimer->isActive()) Tick();
        }
    }
    // Rows are 0-based, so row 1 is playlist index 2.
    void SelectRow(int row) { W().songList->setCurrentRow(row); }
    // Triggers the action as a menu click would, so the menu's own check handling runs; the index
    // order follows PlaybackTimer's mode constants.
    void ChooseMode(int mode) { W().modeActions[mode]->trigger(); }
    // Counts log entries of the form play N other than play -1. A plain play from the current spot
    // logs -1, while a seek logs its millisecond target, such as play 30000.
    int Seeks() const {
        int n = 0;
        for (const std::string& entry : media.log)
            n += entry.rfind("play ", 0) == 0 && entry != "play -1";
        return n;
    }

    QTemporaryDir dir;
    AppState state;
    FakeMediaPlayer media;
    ScriptedDialogs dialogs;
    Player player;
    std::vector<std::string> startLog;  // what the component was told before the tests began
    int searches = 0;
    int endings = 0;
};

// Minutes are never folded into hours, and each side has at least two digits. So 65 s is 01:05,
// 3600 s is 60:00 and 6000 s is 100:00.
TEST(FormatTime, WritesMinutesAndSecondsWithoutHours) {
    const std::pair<int, const char*> cases[] = {{0, "00:00"},   {9, "00:09"},    {65, "01:05"},
                                                 {599, "09:59"}, {3600, "60:00"}, {6000, "100:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(PlaybackControl::FormatTime(seconds), QString::fromLatin1(text)) << seconds;
}

// Before any test step, the constructor already set both channels from the volume bar's start
// value of 30.
TEST_F(PlaybackTest, ComponentStartsAtTheVolumeBarsValue) {
    EXPECT_EQ(startLog, (std::vector<std::string>{"volume 30 30"}));
    EXPECT_EQ(media.volume, 30);
}

// PlaySongAt opens the path, plays from the current spot (-1) and then re-applies the bar's
// volume, now 40. The fake's length truncates to 65 whole seconds, which gives the 01:05 label and
// a bar maximum of 65.
TEST_F(PlaybackTest, PlaySongAtShowsTheSongAndStartsTheSearch) {
    AddSongs({"a.mp3", "第二首.mp3"});
    W().volumeBar->setValue(40);
    media.log.clear();
    player.Playback().PlaySongAt(2);

    EXPECT_EQ(media.OpenPath(), PathOf(2));
    EXPECT_EQ(media.log,
              (std::vector<std::string>{"open " + PathOf(2), "play -1", "volume 40 40"}));
    EXPECT_EQ(state.playlist.CurrentIndex(), 2);
    EXPECT_EQ(W().songList->currentRow(), 1);
    EXPECT_EQ(W().songNameLabel->text(), Ui("第二首.mp3"));
    EXPECT_EQ(W().windowTitle(), Ui("Tavimo音乐播放器 - 第二首.mp3 "));
    EXPECT_EQ(W().playPauseButton->text(), Ui("暂停"));
    EXPECT_EQ(W().totalTimeLabel->text(), QStringLiteral("01:05"));
    EXPECT_EQ(W().progressBar->maximum(), 65);
    EXPECT_EQ(W().progressBar->value(), 0);
    EXPECT_EQ(W().timeLabel->text(), QStringLiteral("00:00"));
    EXPECT_TRUE(W().playbackTimer->isActive());
    // The timer's 500 ms interval matches PlayFor's step.
    EXPECT_EQ(W().playbackTimer->interval(), 500);
    EXPECT_EQ(searches, 1);
}

// Indexes are 1-based, so 0 and -1 are below the list and 2 is past its single song. None reaches
// the component, starts a search or changes the caption.
TEST_F(PlaybackTest, IndexesOutsideTheListDoNothing) {
    AddSongs({"a.mp3"});
    for (int index : {-1, 0, 2}) player.Playback().PlaySongAt(index);
    EXPECT_TRUE(media.log.empty());
    EXPECT_EQ(searches, 0);
    EXPECT_EQ(W().windowTitle(), kIdleCaption);
}

// A song whose file is gone raises one OK-only message and nothing else changes. Index, open path,
// play state and caption stay those of song 1, the entry stays in the list, and no second search
// starts.
TEST_F(PlaybackTest, MissingFileShowsTheMessageAndLeavesThePlayingSongAlone) {
    AddSongs({"a.mp3"});
    state.playlist.AddSongEntry("/no/such/song.mp3");
    player.Playback().PlaySongAt(1);
    const QString caption = W().windowTitle();
    player.Playback().PlaySongAt(2);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Local("歌曲文件已经不存在！"));
    EXPECT_EQ(dialogs.messages[0].title, Local("信息："));
    EXPECT_EQ(dialogs.messages[0].flags, kMbOk);
    EXPECT_EQ(state.playlist.CurrentIndex(), 1);
    EXPECT_EQ(media.OpenPath(), PathOf(1));
    EXPECT_EQ(media.GetState(), MediaPlayer::kPlaying);
    EXPECT_EQ(W().windowTitle(), caption);
    EXPECT_EQ(state.playlist.Count(), 2);
    EXPECT_EQ(searches, 1);
}

// OnPlayPause chooses by the component's state. Idle with no selection does nothing and idle with
// a selection plays that row. Playing pauses and stops the timer, and paused resumes from the same
// position through a plain play.
TEST_F(PlaybackTest, PlayPauseFollowsTheComponentsState) {
    AddSongs({"a.mp3", "b.mp3", "c.mp3"});
    PlaybackControl& pb = player.Playback();

    pb.OnPlayPause();  // idle, nothing selected
    EXPECT_TRUE(media.log.empty());

    SelectRow(1);
    pb.OnPlayPause();  // idle: the selected row's song
    EXPECT_EQ(state.playlist.CurrentIndex(), 2);
    PlayFor(3000);

    pb.OnPlayPause();  // playing: pause
    EXPECT_EQ(media.GetState(), MediaPlayer::kPaused);
    EXPECT_FALSE(W().playbackTimer->isActive());
    EXPECT_EQ(W().playPauseButton->text(), Ui("播放"));
    // While paused, the caption stays the playing caption rather than going back to the idle one.
    EXPECT_EQ(W().windowTitle(), pb.PlayingCaption());
    const std::int32_t pausedAt = media.GetPosition();

    pb.OnPlayPause();  // paused: resume where it was
    EXPECT_EQ(media.log.back(), "play -1");
    EXPECT_EQ(media.GetPosition(), pausedAt);
    EXPECT_TRUE(W().playbackTimer->isActive());
    EXPECT_EQ(W().playPauseButton->text(), Ui("暂停"));

    // With the component stopped rather than paused, the press plays the selected row, row 2 or
    // index 3, from position 0 instead of resuming.
    media.Stop();  // stopped by a removal
    SelectRow(2);
    pb.OnPlayPause();
    EXPECT_EQ(state.playlist.CurrentIndex(), 3);
    EXPECT_EQ(media.GetPosition(), 0);

    // 70 s runs past the song's length. Index 3 is the last song and the start mode is in-order,
    // so playback stops on it.
    PlayFor(70000);  // ended: the play/pause button starts the selected song again
    EXPECT_EQ(media.GetState(), MediaPlayer::kStopped);
    EXPECT_EQ(W().playPauseButton->text(), Ui("播放"));
    pb.OnPlayPause();
    EXPECT_EQ(media.GetState(), MediaPlayer::kPlaying);
    EXPECT_EQ(state.playlist.CurrentIndex(), 3);
    EXPECT_EQ(media.GetPosition(), 0);
}

// With nothing current, Previous does nothing while Next starts song 1. Previous at 1 and Next at
// the last song leave the log as it was. Two songs started, so there were two searches.
TEST_F(PlaybackTest, PreviousAndNextStopAtTheEnds) {
    AddSongs({"a.mp3", "b.mp3"});
    PlaybackControl& pb = player.Playback();
    pb.OnPrevious();  // nothing current
    EXPECT_TRUE(media.log.empty());
    pb.OnNext();
    EXPECT_EQ(state.playlist.CurrentIndex(), 1);
    pb.OnPrevious();
    EXPECT_EQ(state.playlist.CurrentIndex(), 1);
    pb.OnNext();
    EXPECT_EQ(state.playlist.CurrentIndex(), 2);
    const std::size_t calls = media.log.size();
    pb.OnNext();
    EXPECT_EQ(media.log.size(), calls);
    EXPECT_EQ(state.playlist.CurrentIndex(), 2);
    EXPECT_EQ(searches, 2);
}

// Return with no selection and any other key do nothing, and Return on a selected row plays it.
TEST_F(PlaybackTest, EnterAndDoubleClickStartTheSelectedSong) {
    AddSongs({"a.mp3", "b.mp3", "c.mp3"});
    W().show();
    QListWidget* list = W().songList;
    QTest::keyClick(list, Qt::Key_Return);  // no selection
    EXPECT_TRUE(media.log.empty());
    QTest::keyClick(list, Qt::Key_A);
    EXPECT_TRUE(media.log.empty());

    SelectRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(state.playlist.CurrentIndex(), 2);

    // The single click first selects row 2, and the double click on the same point then plays it
    // as index 3.
    const QPoint third = list->visualItemRect(list->item(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third);
    EXPECT_EQ(state.playlist.CurrentIndex(), 3);
}

// Each press on a list row, or on any of the three transport buttons, asks the component to
// prepare its output exactly once, before any release.
TEST_F(PlaybackTest, PressesThatMayStartASongBringTheSoundUpBeforehand) {
    AddSongs({"a.mp3", "b.mp3"});
    W().show();
    EXPECT_EQ(media.outputPrepares, 0);
    QListWidget* list = W().songList;
    QTest::mousePress(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(media.outputPrepares, 1);
    EXPECT_TRUE(media.log.empty());  // a press alone starts nothing
    // Each button is released after its press, so no click is left half-done for the next button.
    for (QPushButton* button : {W().playPauseButton, W().previousButton, W().nextButton}) {
        const int before = media.outputPrepares;
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_EQ(media.outputPrepares, before + 1) << button->objectName().toStdString();
        QTest::mouseRelease(button, Qt::LeftButton);
    }
}

// A user's move of the bar seeks only while a song is current. The program's own updates during
// PlayFor never count as seeks. A seek while paused plays from the chosen second and brings back
// timer, button text and playing caption.
TEST_F(PlaybackTest, SeekingPlaysFromTheChosenSecondButTheProgramsOwnMovesNeverSeek) {
    AddSongs({"a.mp3"});
    W().progressBar->setValue(20);  // nothing current: no seek
    EXPECT_EQ(Seeks(), 0);
    player.Playback().PlaySongAt(1);
    PlayFor(5000);
    // 5000 ms over ten ticks leaves the bar on whole second 5.
    EXPECT_EQ(W().progressBar->value(), 5);
    EXPECT_EQ(Seeks(), 0);

    player.Playback().OnPlayPause();  // pause, then seek
    W().progressBar->setValue(30);
    EXPECT_EQ(media.log.back(), "play 30000");
    EXPECT_EQ(media.GetState(), MediaPlayer::kPlaying);
    EXPECT_TRUE(W().playbackTimer->isActive());
    EXPECT_EQ(W().playPauseButton->text(), Ui("暂停"));
    EXPECT_EQ(W().windowTitle(), player.Playback().PlayingCaption());
}

// The resume handler fires for a resume from pause and for a user seek. It does not fire for a new
// song's start, the pause itself or ticks that move the bar.
TEST_F(PlaybackTest, ResumeHandlerRunsWhenAPausedOrSoughtSongPlaysOn) {
    AddSongs({"a.mp3"});
    int resumes = 0;
    player.Playback().SetPlayResumedHandler([&] { ++resumes; });
    PlaybackControl& pb = player.Playback();
    pb.PlaySongAt(1);  // a new song has its own start
    PlayFor(2000);
    pb.OnPlayPause();
    EXPECT_EQ(resumes, 0);
    pb.OnPlayPause();
    EXPECT_EQ(resumes, 1);
    W().progressBar->setValue(30);
    EXPECT_EQ(resumes, 2);
    PlayFor(1000);  // the program's own moves of the bar are no seeks
    EXPECT_EQ(resumes, 2);
}

TEST_F(PlaybackTest, RemovingThePlayingSongTakesItsLyricsBackToTheStartAtOnce) {
    // The view sleeps until the next line is due; a removal that stops the song must wake it.
    AddSongs({"a.mp3", "b.mp3"});
    // Lines fall at 0, 5 and 30 seconds, so at 6 s the second line is due and the third is far
    // off.
    std::ofstream(LocalToUtf8(FromQString(dir.path()) + "/a.lrc"))
        << "[00:00.00]first\r\n[00:05.00]second\r\n[00:30.00]third\r\n";
    LyricsController& lyrics = player.Lyrics();
    lyrics.Open();
    player.Playback().PlaySongAt(1);
    lyrics.StartSearch();
    // Polls every 5 ms for up to 3 s, letting qWait deliver the search thread's queued result. It
    // returns whether the given 1-based line became the last one shown.
    const auto showsLine = [&](int line) {
        for (int waited = 0; waited < 3000; waited += 5) {
            if (lyrics.View().LastShownLine() == line) return true;
            QTest::qWait(5);
        }
        return false;
    };
    ASSERT_TRUE(showsLine(1));
    // At 6 s the second line, due at 5 s, is overdue; ResumeView makes the view check again.
    media.Advance(6000);
    lyrics.ResumeView();
    ASSERT_TRUE(showsLine(2));
    QTimer* viewTimer = lyrics.Window()->lyricsTimer;
    // The tick that showed the line aimed the next one at the idle cap.
    EXPECT_EQ(viewTimer->interval(), LyricsController::kViewIdleTickMs);

    SelectRow(0);
    W().removeSelectedAction->trigger();
    EXPECT_EQ(media.GetPosition(), 0);
    EXPECT_TRUE(viewTimer->isActive());
    EXPECT_EQ(viewTimer->interval(), LyricsController::kViewTickMs);
    EXPECT_TRUE(showsLine(1));
}

// One bar value is sent to the left and right channels alike.
TEST_F(PlaybackTest, VolumeBarSetsBothChannels) {
    W().volumeBar->setValue(77);
    EXPECT_EQ(media.log.back(), "volume 77 77");
}

// ScrollCaption moves the first whole character to the end, carrying every byte of a multi-byte
// character together. One character or an empty string comes back unchanged.
TEST(CaptionScroll, MovesOneWholeCharacter) {
    const std::string zhong = "\xD6\xD0", four = "\x95\x32\x82\x36";
    const std::pair<std::string, std::string> cases[] = {
        {"ab", "ba"}, {" a", "a "}, {zhong + "a", "a" + zhong}, {four + "a", "a" + four},
        {"a", "a"},   {"", ""},
    };
    // Each byte string above counts as a single character here, so the whole sequence moves as a
    // unit.
    for (const auto& [before, after] : cases)
        EXPECT_EQ(PlaybackTimer::ScrollCaption(before), after);
}

// The caption is counted in code points, so the four-byte character counts once. One tick plus
// characters - 1 more makes a full turn.
TEST_F(PlaybackTest, CaptionComesBackAfterOneTickPerCharacter) {
    AddSongs({"歌\xF0\xA0\x80\x80 a.mp3"});  // Chinese, a four-byte character, ASCII and blanks
    player.Playback().PlaySongAt(1);
    const QString playing = W().windowTitle();
    // Counted in UTF-32 so a character outside the basic plane is one unit, not the two a QString
    // length would give.
    const int characters = static_cast<int>(playing.toStdU32String().size());
    Tick();
    EXPECT_EQ(W().windowTitle(), playing.mid(1) + playing.left(1));
    Tick(characters - 1);
    EXPECT_EQ(W().windowTitle(), playing);
}

// The bar and time label are written only when the whole second changes. At 400 ms the second
// stays 0, and at 1100 ms it becomes 1 and 00:01 is written once. A further tick in the same
// second writes nothing.
TEST_F(PlaybackTest, TickWritesTheBarAndTimeOnlyWhenTheSecondChanges) {
    AddSongs({"a.mp3"});
    player.Playback().PlaySongAt(1);
    int barChanges = 0;
    QObject::connect(W().progressBar, &QSlider::valueChanged, [&] { ++barChanges; });
    media.Advance(400);
    Tick();
    EXPECT_EQ(barChanges, 0);
    media.Advance(700);
    Tick();
    EXPECT_EQ(barChanges, 1);
    EXPECT_EQ(W().timeLabel->text(), QStringLiteral("00:01"));
    Tick();
    EXPECT_EQ(barChanges, 1);
}

// At exactly 65000 ms the bar reaches its last whole second but the song still plays. The end
// counts only once the component reports the song played out, here at 66000 ms.
TEST_F(PlaybackTest, SongEndsOnlyWhenTheComponentHasPlayedItOut) {
    AddSongs({"a.mp3", "b.mp3"});
    player.Playback().PlaySongAt(1);
    // Resetting the bar to 0 ensures the tick at 65 s is a real change of the bar.
    player.Playback().SetBarQuietly(0);
    media.Play(65000);  // the last whole second, still playing
    Tick();
    EXPECT_EQ(state.playlist.CurrentIndex(), 1);
    EXPECT_EQ(endings, 0);
    media.Advance(800);  // 65.8 s: still playing
    Tick();
    EXPECT_EQ(endings, 0);
    media.Advance(200);  // played out
    Tick();
    EXPECT_EQ(endings, 1);
    EXPECT_EQ(state.playlist.CurrentIndex(), 2);  // 顺序播放 goes on
}

// A song the fake cannot play has length 0, so the label shows 00:00 and the bar maximum is 0. The
// first tick ends it and moves on to song 2.
TEST_F(PlaybackTest, UnplayableSongEndsAtTheFirstTick) {
    AddSongs({"bad.mp3", "b.mp3"});
    media.unplayable.insert(PathOf(1));
    player.Playback().PlaySongAt(1);
    EXPECT_EQ(W().totalTimeLabel->text(), QStringLiteral("00:00"));
    EXPECT_EQ(W().progressBar->maximum(), 0);
    Tick();
    EXPECT_EQ(endings, 1);
    EXPECT_EQ(state.playlist.CurrentIndex(), 2);
}

// Each case plays the last song and then runs 66 s. Repeat-one replays 3 and repeat-list wraps to
// 1. In-order and no mode stop with the idle look, the bar at 65 and 01:05 shown. A new song
// counts one search; a stop counts none.
TEST_F(PlaybackTest, PlayModesDecideWhatFollowsTheLastSong) {
    struct Case {
        int mode;  // -1: none checked
        int expectedCurrent;
        bool playing;
    } cases[] = {
        {PlaybackTimer::kRepeatOne, 3, true},
        {PlaybackTimer::kRepeatList, 1, true},
        {PlaybackTimer::kInOrder, 3, false},
        {-1, 3, false},
    };
    AddSongs({"a.mp3", "b.mp3", "c.mp3"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // setChecked is used rather than trigger, so a case can also leave every item unchecked.
        for (QAction* a : W().modeActions) a->setChecked(false);
        if (c.mode >= 0) W().modeActions[c.mode]->setChecked(true);
        player.Playback().PlaySongAt(3);
        const int searchesBefore = searches;
        // 66 s reaches the 66000 ms mark at which the fake reports the song played out.
        PlayFor(66000);
        EXPECT_EQ(state.playlist.CurrentIndex(), c.expectedCurrent);
        EXPECT_EQ(media.GetState() == MediaPlayer::kPlaying, c.playing);
        EXPECT_EQ(searches - searchesBefore, c.playing ? 1 : 0);
        if (!c.playing) {
            EXPECT_EQ(W().windowTitle(), kIdleCaption);
            EXPECT_EQ(W().playPauseButton->text(), Ui("播放"));
            EXPECT_FALSE(W().playbackTimer->isActive());
            EXPECT_EQ(W().progressBar->value(), 65);
            EXPECT_EQ(W().timeLabel->text(), QStringLiteral("01:05"));
        } else {
            EXPECT_EQ(media.GetPosition(), 0);  // the new song from its start
        }
    }
}

// With one song, random mode draws it again and keeps playing.
TEST_F(PlaybackTest, RandomModeDrawsEverySong) {
    ChooseMode(PlaybackTimer::kRandom);
    AddSongs({"only.mp3"});
    player.Playback().PlaySongAt(1);
    player.Timer().HandleSongEnd();
    EXPECT_EQ(state.playlist.CurrentIndex(), 1);
    EXPECT_EQ(media.GetState(), MediaPlayer::kPlaying);

    AddSongs({"b.mp3", "c.mp3", "d.mp3", "e.mp3"});
    std::set<int> drawn;
    // Up to 500 ends are allowed for all five indexes to appear; the loop stops as soon as they
    // have.
    for (int i = 0; i < 500 && drawn.size() < 5; ++i) {
        player.Timer().HandleSongEnd();
        drawn.insert(state.playlist.CurrentIndex());
    }
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 3, 4, 5}));
}

// Triggering the checked item unchecks it and leaves no mode at all, while triggering another item
// checks only that one.
TEST_F(PlaybackTest, ModeItemsFlipTheirCheckAndClearTheOthers) {
    auto checked = [this] {
        std::vector<bool> v;
        for (QAction* a : W().modeActions) v.push_back(a->isChecked());
        return v;
    };
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, true, false}));
    ChooseMode(PlaybackTimer::kRandom);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, false, true}));
    // The second trigger on the same item clears it.
    ChooseMode(PlaybackTimer::kRandom);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, false, false}));
    ChooseMode(PlaybackTimer::kRepeatList);
    EXPECT_EQ(checked(), (std::vector<bool>{false, true, false, false}));
}

// After the window moves, the menu point must follow the window's new position.
TEST_F(PlaybackTest, MenusOpenUnderTheirButtonsAfterTheWindowMoved) {
    W().show();
    W().move(100, 50);
    struct Case {
        QPushButton* button;
        QMenu* menu;
    } cases[] = {{W().addButton, W().addMenu},
                 {W().removeButton, W().removeMenu},
                 {W().modeButton, W().modeMenu}};
    for (const Case& c : cases) {
        // The button's bottom-left corner in screen terms. For example, a button at (x, y) of
        // height h opens its menu at (100 + x, 50 + y + h).
        const QPoint expected(100 + c.button->x(), 50 + c.button->y() + c.button->height());
        EXPECT_EQ(player.Chrome().MenuPoint(c.button), expected);
        c.button->click();
        EXPECT_TRUE(c.menu->isVisible());
        EXPECT_EQ(c.menu->pos(), expected);
        c.menu->hide();
    }
}

// Only the title label moves the window, from (200, 100) to (230, 120). The song name label leaves
// it where it is.
TEST_F(PlaybackTest, TitleLabelDragsTheWindowAndOtherLabelsDoNot) {
    W().show();
    W().move(200, 100);
    // Events are sent straight to the label: a press at (5, 5), a move by the given offset, then a
    // release, each with matching global positions.
    auto drag = [](QWidget* label, QPoint by) {
        const QPoint local(5, 5);
        const QPoint global = label->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          {});
        QApplication::sendEvent(label, &press);
        QMouseEvent move(QEvent::MouseMove, local + by, global + by, Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(label, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local + by, global + by, Qt::LeftButton,
                            Qt::NoButton, {});
        QApplication::sendEvent(label, &release);
    };
    drag(W().titleLabel, QPoint(30, 20));
    EXPECT_EQ(W().pos(), QPoint(230, 120));
    drag(W().songNameLabel, QPoint(30, 20));
    EXPECT_EQ(W().pos(), QPoint(230, 120));
}

// Minimising keeps the song playing. The close button and a close from outside both end with stop
// as the last call.
TEST_F(PlaybackTest, CloseStopsTheSoundAndMinimiseKeepsPlaying) {
    AddSongs({"a.mp3"});
    W().show();
    player.Playback().PlaySongAt(1);
    W().minimiseButton->click();
    EXPECT_TRUE(W().isMinimized());
    EXPECT_EQ(media.GetState(), MediaPlayer::kPlaying);
    W().closeButton->click();
    EXPECT_EQ(media.log.back(), "stop");
    EXPECT_FALSE(W().isVisible());

    // Closed by the window manager: the same end.
    W().show();
    // The song is started again so the close from outside has something to stop.
    player.Playback().PlaySongAt(1);
    W().close();
    EXPECT_EQ(media.log.back(), "stop");
}

}  // namespace
}  // namespace tavimo
