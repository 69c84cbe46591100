// The player with the real media component (on SDL's dummy driver): a song plays to its real
// end before the play mode starts the next one.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "app/player.h"
#include "common/qt/fonts.h"
#include "common/qt/qtext.h"
#include "tests/support/scripteddialogs.h"

namespace tavimo {
namespace {

TEST(RealPlayback, RepeatListPlaysTheFirstSongOutThenStartsTheSecond) {
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    for (const char* name : {"a.mp3", "b.mp3"}) {
        const std::string cmd =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i sine=f=440:d=2.3 "
            "-c:a libmp3lame -b:a 128k " +
            base + "/" + name;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    InstallFontSubstitutes();
    AppState state;
    state.files.dir = FromQString(dir.path());
    const std::unique_ptr<MediaPlayer> media = CreateMediaPlayer();
    ScriptedDialogs dialogs;
    Player player(state, *media, dialogs);
    state.playlist.AddSongEntry(base + "/a.mp3");
    state.playlist.AddSongEntry(base + "/b.mp3");
    player.Main().modeActions[PlaybackTimer::kRepeatList]->trigger();

    std::int32_t endPosition = -1;
    int endState = -1;
    player.Timer().SetSongEndedHandler([&] {
        if (endState != -1) return;
        endPosition = media->GetPosition();
        endState = media->GetState();
    });
    player.Playback().PlaySongAt(1);
    EXPECT_EQ(player.Main().progressBar->maximum(), 2);

    QElapsedTimer clock;
    clock.start();
    while (state.playlist.CurrentIndex() != 2 && clock.elapsed() < 20000) QTest::qWait(50);
    ASSERT_EQ(state.playlist.CurrentIndex(), 2);
    // The first song ended at its real end, not at its last whole second.
    EXPECT_EQ(endState, MediaPlayer::kStopped);
    EXPECT_GE(endPosition, 2250);
    EXPECT_EQ(media->GetState(), MediaPlayer::kPlaying);
    EXPECT_LT(media->GetPosition(), 1000);
}

}  // namespace
}  // namespace tavimo
