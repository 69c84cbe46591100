// The player with the real media component (on SDL's dummy driver, or a private sound server):
// a song plays to its real end before the play mode starts the next one; the first song starts at
// the volume bar's level.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdlib>

#include "app/player.h"
#include "common/qt/fonts.h"
#include "common/qt/qtext.h"
#include "media/volumecurve.h"
#include "tests/support/nullsink.h"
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

// Through a real sound server: the first song after start-up plays its first note at the volume
// bar's start value, never louder, though the song start sets the volume only after play.
TEST(RealPlayback, FirstSongStartsAtTheVolumeBarsLevel) {
    testing::NullSink sink;
    std::string missing;
    const std::string why = sink.Start(missing);
    if (!missing.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    testing::ScopedEnv driver("SDL_AUDIODRIVER", "pulseaudio");
    testing::ScopedEnv address("PULSE_SERVER", sink.Address());

    QTemporaryDir dir;
    const std::string song = dir.path().toStdString() + "/chirp.mp3";
    const std::string cmd =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "'aevalsrc=0.5*sin(2*PI*(300*t+150*t*t))|0.5*sin(2*PI*(300*t+150*t*t)):s=44100:d=2' "
        "-c:a libmp3lame -b:a 256k " +
        song;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    InstallFontSubstitutes();
    const int starts = 3;
    for (int i = 0; i < starts; ++i) {
        // Silence between the starts, so that each is a run of its own.
        ASSERT_TRUE(sink.WaitRecorded(testing::kSinkRate * 3 / 10));
        AppState state;
        state.files.dir = FromQString(dir.path());
        const std::unique_ptr<MediaPlayer> media = CreateMediaPlayer();
        ScriptedDialogs dialogs;
        Player player(state, *media, dialogs);
        state.playlist.AddSongEntry(song);
        player.Playback().PlaySongAt(1);
        QElapsedTimer clock;
        clock.start();
        while (media->GetPosition() < 600 && clock.elapsed() < 15000) QTest::qWait(10);
        ASSERT_GE(media->GetPosition(), 600);
        player.Main().close();
    }
    ASSERT_TRUE(sink.WaitRecorded(testing::kSinkRate / 5));
    const std::vector<float> rec = sink.Finish();
    const auto runs = testing::SoundRuns(rec, testing::kSinkRate / 4, 0.0005f);
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(starts));
    const double gain = VolumeToGain(30);  // the bar's start value
    const double expected = 0.5 / std::sqrt(2.0) * gain;
    for (const auto& run : runs) {
        SCOPED_TRACE("run at frame " + std::to_string(run.begin));
        const std::size_t step = testing::kSinkRate / 50;
        for (std::size_t at = run.begin + step / 2; at < run.begin + testing::kSinkRate / 5;
             at += step) {
            const double rms = testing::Rms(rec, at, at + step);
            EXPECT_NEAR(20 * std::log10(rms / expected), 0.0, 3.0) << "at +" << at - run.begin;
        }
        float peak = 0;
        for (std::size_t f = run.begin; f < run.begin + testing::kSinkRate / 5; ++f)
            peak = std::max(peak, testing::Peak(rec, f));
        EXPECT_LE(peak, 0.5 * gain * 1.2 + 0.002);
    }
}

}  // namespace
}  // namespace tavimo
