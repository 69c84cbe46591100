#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <fstream>

#include "app/mpriscontrol.h"
#include "app/mprisservice.h"
#include "app/player.h"
#include "common/filenames.h"
#include "common/qt/qtext.h"
#include "tests/support/fakemediaplayer.h"
#include "tests/support/scripteddialogs.h"

namespace tavimo {
namespace {

// The desktop's media controls against the real windows and a fake sound component: each
// action must do what the matching button, bar or menu item does.
class MprisTest : public ::testing::Test {
protected:
    MprisTest()
        : player(state, media, dialogs),
          control(*new MprisControl(state, player, media)),
          service(*new MprisService(control)) {
        state.files.dir = FromQString(dir.path());
    }

    void AddSongs(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const LocalText path = FromQString(dir.path()) + "/" + Local(name);
            std::ofstream(LocalToUtf8(path)) << "x";
            state.playlist.AddSongEntry(path);
        }
    }
    MainWindow& W() { return player.Main(); }

    QTemporaryDir dir;
    AppState state;
    FakeMediaPlayer media;
    ScriptedDialogs dialogs;
    Player player;
    MprisControl& control;
    MprisService& service;
};

TEST_F(MprisTest, TransportActsAsItsButtons) {
    EXPECT_FALSE(control.CanPlay());
    control.Play();  // an empty list: the button does nothing either
    EXPECT_EQ(control.PlaybackStatus(), QStringLiteral("Stopped"));
    EXPECT_EQ(control.Track(), 0);

    AddSongs({"a.mp3", "b.mp3", "c.mp3"});
    W().songList->setCurrentRow(1);
    control.Play();  // as the play button: the selected song
    EXPECT_EQ(control.PlaybackStatus(), QStringLiteral("Playing"));
    EXPECT_EQ(control.Track(), 2);
    EXPECT_EQ(W().playPauseButton->text(), Ui("暂停"));
    control.Play();  // already playing: nothing
    EXPECT_EQ(std::count(media.log.begin(), media.log.end(), "play -1"), 1);

    media.Advance(3000);
    control.Pause();
    EXPECT_EQ(control.PlaybackStatus(), QStringLiteral("Paused"));
    EXPECT_EQ(W().playPauseButton->text(), Ui("播放"));
    EXPECT_FALSE(W().playbackTimer->isActive());
    control.Pause();  // already paused: stays paused
    EXPECT_EQ(control.PlaybackStatus(), QStringLiteral("Paused"));
    control.PlayPause();
    EXPECT_EQ(control.PlaybackStatus(), QStringLiteral("Playing"));
    EXPECT_EQ(control.Position(), 3000000);

    EXPECT_TRUE(control.CanGoNext());
    EXPECT_TRUE(control.CanGoPrevious());
    control.Next();
    EXPECT_EQ(control.Track(), 3);
    EXPECT_FALSE(control.CanGoNext());
    control.Next();  // the last song: the next button does nothing
    EXPECT_EQ(control.Track(), 3);
    control.Previous();
    control.Previous();
    EXPECT_EQ(control.Track(), 1);
    EXPECT_FALSE(control.CanGoPrevious());

    media.Advance(5000);
    control.Stop();  // stopped and rewound; the play button starts the selected song again
    EXPECT_EQ(control.PlaybackStatus(), QStringLiteral("Stopped"));
    EXPECT_EQ(control.Position(), 0);
    EXPECT_EQ(W().progressBar->value(), 0);
    EXPECT_EQ(W().playPauseButton->text(), Ui("播放"));
    EXPECT_EQ(W().windowTitle(), Ui("Tavimo音乐播放器"));
    EXPECT_FALSE(W().playbackTimer->isActive());
    control.PlayPause();
    EXPECT_EQ(control.PlaybackStatus(), QStringLiteral("Playing"));
    EXPECT_EQ(control.Track(), 1);
}

TEST_F(MprisTest, SeeksMoveTheProgressBar) {
    AddSongs({"a.mp3", "b.mp3"});         // 65.9 s each: the bar ends at 65
    EXPECT_FALSE(control.Seek(5000000));  // nothing playing
    player.Playback().PlaySongAt(1);
    QSignalSpy seeked(&control, &MprisControl::seeked);
    media.Advance(10400);

    EXPECT_TRUE(control.Seek(5000000));  // 15.4 s: the bar's whole second
    EXPECT_EQ(W().progressBar->value(), 15);
    EXPECT_EQ(media.log.back(), "play 15000");
    EXPECT_TRUE(control.Seek(-60000000));  // before the start: the start
    EXPECT_EQ(media.log.back(), "play 0");
    EXPECT_EQ(W().progressBar->value(), 0);
    EXPECT_TRUE(control.Seek(0));  // the bar stays where it is, the song still seeks
    EXPECT_EQ(media.log.back(), "play 0");
    EXPECT_EQ(seeked.count(), 3);

    const int track = control.Track();
    EXPECT_FALSE(control.SetPosition(track + 1, 20000000));  // another song: nothing
    EXPECT_FALSE(control.SetPosition(track, 70000000));      // past its end: nothing
    EXPECT_FALSE(control.SetPosition(track, -1));
    EXPECT_EQ(media.log.back(), "play 0");
    EXPECT_TRUE(control.SetPosition(track, 20500000));
    EXPECT_EQ(media.log.back(), "play 20000");
    EXPECT_EQ(W().timeLabel->text(), QStringLiteral("00:00"));  // written by the next tick

    // A drag of the bar by the user is a seek the desktop hears of too.
    W().progressBar->setValue(30);
    EXPECT_EQ(seeked.count(), 5);

    EXPECT_TRUE(control.Seek(60000000));  // past the end: the next song
    EXPECT_EQ(control.Track(), 2);
}

TEST_F(MprisTest, VolumeIsTheVolumeBar) {
    EXPECT_DOUBLE_EQ(control.Volume(), 0.3);
    const std::pair<double, int> cases[] = {{0.5, 50}, {0.004, 0}, {1.0, 100}, {2.5, 100}, {-1, 0}};
    for (const auto& [volume, bar] : cases) {
        control.SetVolume(volume);
        EXPECT_EQ(W().volumeBar->value(), bar) << volume;
        EXPECT_EQ(media.volume, bar) << volume;
    }
}

TEST_F(MprisTest, LoopAndShuffleAreThePlayModes) {
    const auto checked = [this] {
        std::string marks;
        for (QAction* action : W().modeActions) marks += action->isChecked() ? 'x' : '-';
        return marks;
    };
    // 单曲循环, 列表循环, 顺序播放 (the start), 随机播放
    EXPECT_EQ(checked(), "--x-");
    EXPECT_EQ(control.LoopStatus(), QStringLiteral("None"));
    EXPECT_FALSE(control.Shuffle());

    const struct {
        const char* loop;  // set, or null to set shuffle
        bool shuffle;
        const char* marks;
        const char* loopAfter;
        bool shuffleAfter;
    } steps[] = {
        {"Track", false, "x---", "Track", false},
        {"Track", false, "x---", "Track", false},  // chosen again: stays (the menu would untick)
        {"Playlist", false, "-x--", "Playlist", false},
        {nullptr, true, "---x", "None", true},
        {"None", false, "---x", "None", true},  // shuffling goes on without a loop
        {nullptr, false, "--x-", "None", false},
        {"Playlist", false, "-x--", "Playlist", false},
        {"None", false, "--x-", "None", false},
        {"Bogus", false, "--x-", "None", false},
    };
    for (const auto& s : steps) {
        if (s.loop) {
            control.SetLoopStatus(QString::fromLatin1(s.loop));
        } else {
            control.SetShuffle(s.shuffle);
        }
        EXPECT_EQ(checked(), s.marks) << (s.loop ? s.loop : "shuffle");
        EXPECT_EQ(control.LoopStatus(), QString::fromLatin1(s.loopAfter));
        EXPECT_EQ(control.Shuffle(), s.shuffleAfter);
    }
    // Unticked in the menu by the user: no mode at all.
    W().modeActions[2]->trigger();
    EXPECT_EQ(checked(), "----");
    EXPECT_EQ(control.LoopStatus(), QStringLiteral("None"));
}

TEST_F(MprisTest, MetadataDescribesTheCurrentSong) {
    QVariantMap data = service.Metadata();
    EXPECT_EQ(data.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
              QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    EXPECT_EQ(data.size(), 1);

    // A name that is not UTF-8 (GBK bytes) keeps its bytes in the URL.
    const std::string gbk = "\xB8\xE8 song.mp3";
    const std::string fsPath = LocalToFs(FromQString(dir.path())) + "/" + gbk;
    std::ofstream(fsPath) << "x";
    AddSongs({"a b.mp3"});
    state.playlist.AddSongEntry(FsToLocal(fsPath));
    player.Playback().PlaySongAt(2);
    data = service.Metadata();
    EXPECT_EQ(MprisService::TrackFromId(
                  data.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>()),
              2);
    EXPECT_EQ(data.value(QStringLiteral("mpris:length")).toLongLong(), 65000000);
    EXPECT_EQ(data.value(QStringLiteral("xesam:title")), W().songList->item(1)->text());
    const QString url = data.value(QStringLiteral("xesam:url")).toString();
    EXPECT_TRUE(url.startsWith(QStringLiteral("file:///"))) << url.toStdString();
    EXPECT_TRUE(url.endsWith(QStringLiteral("/%B8%E8%20song.mp3"))) << url.toStdString();
    EXPECT_FALSE(data.contains(QStringLiteral("xesam:asText")));  // no lyrics

    player.Playback().PlaySongAt(1);
    EXPECT_TRUE(service.Metadata()
                    .value(QStringLiteral("xesam:url"))
                    .toString()
                    .endsWith(QStringLiteral("/a%20b.mp3")));
    EXPECT_EQ(service.PlayerProperties().value(QStringLiteral("PlaybackStatus")),
              QStringLiteral("Playing"));
}

TEST_F(MprisTest, LyricLineIsTheOneShown) {
    const LocalText lrc = FromQString(dir.path()) + "/a.lrc";
    std::ofstream(LocalToUtf8(lrc)) << "[00:00.00]FIRST\r\n[00:02.00]"
                                    << "\xB5\xDA\xB6\xFE"
                                    << "\r\n";
    AddSongs({"a.mp3"});
    player.Lyrics().Open();
    player.Playback().PlaySongAt(1);
    // The search runs on a thread of its own; its result arrives as a queued call.
    for (int i = 0; i < 2000 && control.LyricLine().isEmpty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_EQ(control.LyricLine(), QStringLiteral("FIRST"));
    media.Advance(2500);
    player.Lyrics().View().ShowLyricsAt(media.GetPosition(), false);
    EXPECT_EQ(service.Metadata().value(QStringLiteral("xesam:asText")), Ui("第二"));
}

}  // namespace
}  // namespace tavimo
