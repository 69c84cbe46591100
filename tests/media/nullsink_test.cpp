// The component through a real sound server: a private PulseAudio with a null sink whose monitor
// is recorded, listened to for what a listener would hear: holes, clicks, the level of the first
// note, and whether the first frames heard are the song's first frames.
#include "tests/support/nullsink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "media/decoder.h"
#include "media/mediaplayer.h"
#include "media/volumecurve.h"
#include "tests/media/fixtures.h"

namespace tavimo {
namespace {

using namespace std::chrono_literals;
using testing::Fixture;
using testing::kSinkRate;
using testing::NullSink;
using testing::ScopedEnv;

// The song as the component decodes it, interleaved stereo.
std::vector<float> DecodeSong(const std::string& file) {
    std::vector<float> all;
    auto dec = OpenDecoder(file);
    if (!dec) return all;
    std::vector<float> buf(4096 * 2);
    while (std::size_t n = dec->Read(buf.data(), 4096))
        all.insert(all.end(), buf.begin(), buf.begin() + n * 2);
    return all;
}

// The chirp fixtures rise from 300 Hz by 300 Hz a second at amplitude 0.5: the steepest step
// between two samples in the first `seconds`, plus room for the coding noise of MP3 and WMA.
float ChirpStepLimit(double seconds) {
    const double hz = 300 + 300 * seconds;
    return static_cast<float>(2 * M_PI * hz * 0.5 / kSinkRate * 1.15 + 0.02);
}

bool WaitPosition(MediaPlayer& player, std::int32_t ms) {
    return NullSink::WaitFor([&] { return player.GetPosition() >= ms; }, 15000);
}

class NullSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        const std::string why = sink_.Start(missing);
        if (!missing.empty()) GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        driver_ = std::make_unique<ScopedEnv>("SDL_AUDIODRIVER", "pulseaudio");
        address_ = std::make_unique<ScopedEnv>("PULSE_SERVER", sink_.Address());
    }

    NullSink sink_;
    std::unique_ptr<ScopedEnv> driver_, address_;
};

// Fresh starts (a new component, the device opened anew) of each format: from its first sound
// to two seconds later the song plays without a hole, and its first frames are the song's first
// frames. Flakes hide in starts, so there are many; TAVIMO_SOUND_STARTS sets how many.
TEST_F(NullSinkTest, FreshStartsBeginAtTheFirstFrameWithoutAHole) {
    const char* files[] = {"chirp.mp3", "chirp.wav", "chirp.wma"};
    std::vector<float> songs[3];
    for (int f = 0; f < 3; ++f) {
        songs[f] = DecodeSong(Fixture(files[f]));
        ASSERT_GT(testing::Frames(songs[f]), 2u * kSinkRate) << files[f];
    }
    const int starts =
        std::getenv("TAVIMO_SOUND_STARTS") ? std::atoi(std::getenv("TAVIMO_SOUND_STARTS")) : 21;
    std::vector<std::size_t> asked(starts);
    for (int i = 0; i < starts; ++i) {
        auto player = CreateMediaPlayer();
        player->SetVolume(100, 100);
        ASSERT_TRUE(player->Open(Fixture(files[i % 3])));
        asked[i] = sink_.RecordedFrames();
        player->Play(-1);
        ASSERT_TRUE(WaitPosition(*player, 2300)) << "start " << i;
        player.reset();
        // Silence between the starts, so that each is a run of its own.
        ASSERT_TRUE(sink_.WaitRecorded(kSinkRate * 3 / 10));
    }
    const std::vector<float> rec = sink_.Finish();
    const auto runs = testing::SoundRuns(rec, kSinkRate / 4);
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(starts));
    // Sound when asked for, every time: a start whose first request went by as silence comes a
    // device period (186 ms) after the others. The sink's clock is the recording's length.
    std::vector<std::int64_t> delays;
    for (int i = 0; i < starts; ++i)
        delays.push_back(static_cast<std::int64_t>(runs[i].begin) -
                         static_cast<std::int64_t>(asked[i]));
    const std::int64_t fastest = *std::min_element(delays.begin(), delays.end());
    for (int i = 0; i < starts; ++i)
        EXPECT_LT(delays[i] - fastest, kSinkRate / 10)
            << "start " << i << " sounded " << delays[i] * 1000 / kSinkRate << " ms after play, "
            << "the fastest " << fastest * 1000 / kSinkRate << " ms";
    for (int i = 0; i < starts; ++i) {
        SCOPED_TRACE(std::string("start ") + std::to_string(i) + " of " + files[i % 3]);
        const testing::SoundRun run = runs[i];
        ASSERT_GE(run.end - run.begin, 2u * kSinkRate);
        EXPECT_EQ(testing::QuietWindows(rec, run.begin, run.begin + 2 * kSinkRate), 0);
        // Past the fade-in, the recording is the song from its very start: the first sound was
        // heard within a few frames of the song's first frame (the chirp starts at zero).
        const std::size_t probe = kSinkRate / 100;
        const auto [songFrame, diff] =
            testing::LocateInSong(rec, run.begin + probe, 1024, songs[i % 3], 0, kSinkRate / 4);
        EXPECT_LT(diff, 0.01);
        const std::int64_t firstHeard = songFrame - static_cast<std::int64_t>(probe);
        EXPECT_GE(firstHeard, 0);
        EXPECT_LE(firstHeard, 40);
        // No click from the start to the fade-out of the close.
        const auto [step, where] = testing::LargestStep(rec, run.begin, run.end);
        EXPECT_LE(step, ChirpStepLimit(3.0)) << "at frame " << where - run.begin;
    }
}

// The position shown is the sound being heard: at moments of a fresh start and after a seek on
// the open device, the song frame the sink plays then lies within a few blocks of the sink of
// the position.
TEST_F(NullSinkTest, PositionIsWhatIsHeard) {
    const std::vector<float> song = DecodeSong(Fixture("chirp.wav"));
    struct Mark {
        std::int32_t position;
        std::size_t recorded;
    };
    std::vector<Mark> marks;
    {
        auto player = CreateMediaPlayer();
        player->SetVolume(100, 100);
        ASSERT_TRUE(player->Open(Fixture("chirp.wav")));
        player->Play(-1);
        auto mark = [&](std::int32_t ms) {
            if (!WaitPosition(*player, ms)) return false;
            marks.push_back({player->GetPosition(), sink_.RecordedFrames()});
            return true;
        };
        for (std::int32_t ms : {400, 800, 1200}) ASSERT_TRUE(mark(ms));
        player->Play(500);  // back, on the open device
        for (std::int32_t ms : {900, 1300, 1700}) ASSERT_TRUE(mark(ms));
    }
    ASSERT_TRUE(sink_.WaitRecorded(kSinkRate / 5));
    const std::vector<float> rec = sink_.Finish();
    std::vector<double> leads;
    constexpr std::size_t kProbe = 1024;
    for (const Mark& m : marks) {
        SCOPED_TRACE("position " + std::to_string(m.position));
        ASSERT_GE(m.recorded, kProbe);
        // The last frames recorded when the position was read: which part of the song they are.
        const std::int64_t expected = static_cast<std::int64_t>(m.position) * kSinkRate / 1000;
        const auto [frame, diff] = testing::LocateInSong(rec, m.recorded - kProbe, kProbe, song,
                                                         expected - kSinkRate / 2,
                                                         expected + kSinkRate / 2);
        ASSERT_LT(diff, 0.02);
        const double heardMs = (frame + kProbe) * 1000.0 / kSinkRate;
        leads.push_back(m.position - heardMs);
        // The sink writes blocks of about 23 ms; a busy machine may delay the reading a little.
        EXPECT_LT(std::fabs(leads.back()), 150.0);
    }
    std::sort(leads.begin(), leads.end());
    const double median = (leads[2] + leads[3]) / 2;
    EXPECT_LT(std::fabs(median), 50.0) << "position ahead of the sound by " << median << " ms";
}

// Every cut fades the old sound out: a seek, a song change with the device open, a stop, a song
// change after a stop, and the close. And no stretch of sound between the cuts has a hole.
TEST_F(NullSinkTest, CutsFadeOutWithoutAClick) {
    {
        auto player = CreateMediaPlayer();
        player->SetVolume(100, 100);
        ASSERT_TRUE(player->Open(Fixture("chirp.wav")));
        player->Play(-1);
        ASSERT_TRUE(WaitPosition(*player, 700));
        player->Play(1700);  // seek
        ASSERT_TRUE(WaitPosition(*player, 2400));
        ASSERT_TRUE(player->Open(Fixture("chirp.mp3")));  // song change
        player->Play(-1);
        ASSERT_TRUE(WaitPosition(*player, 700));
        player->Stop();
        player->Play(-1);
        ASSERT_TRUE(WaitPosition(*player, 700));
        ASSERT_TRUE(player->Open(Fixture("chirp.wma")));
        player->Play(1000);
        ASSERT_TRUE(WaitPosition(*player, 1700));
    }  // close
    ASSERT_TRUE(sink_.WaitRecorded(kSinkRate / 5));
    const std::vector<float> rec = sink_.Finish();
    // Cuts may follow each other without a pause; holes would add short runs.
    const auto runs = testing::SoundRuns(rec, kSinkRate / 100);
    ASSERT_GE(runs.size(), 1u);
    for (const auto& run : runs) {
        SCOPED_TRACE("run at frame " + std::to_string(run.begin));
        // A hole would cut a stretch into a short piece; each stretch plays 600 ms at least.
        EXPECT_GE(run.end - run.begin, kSinkRate * 4u / 10);
        const auto [step, where] = testing::LargestStep(rec, run.begin, run.end);
        EXPECT_LE(step, ChirpStepLimit(3.0)) << "at frame " << where;
    }
}

// The first note of the first song is at the volume set before it, never louder: the player
// hands the volume bar's value to the component before any song.
TEST_F(NullSinkTest, FirstNoteIsAtTheVolumeSet) {
    const int volume = 30;  // the volume bar's start
    for (int i = 0; i < 5; ++i) {
        auto player = CreateMediaPlayer();
        player->SetVolume(volume, volume);
        ASSERT_TRUE(player->Open(Fixture(i % 2 ? "chirp.wav" : "chirp.mp3")));
        player->Play(-1);
        player->SetVolume(volume, volume);  // as a song start does, right after play
        ASSERT_TRUE(WaitPosition(*player, 600));
        player.reset();
        ASSERT_TRUE(sink_.WaitRecorded(kSinkRate * 3 / 10));
    }
    const std::vector<float> rec = sink_.Finish();
    const auto runs = testing::SoundRuns(rec, kSinkRate / 4, 0.0005f);
    ASSERT_EQ(runs.size(), 5u);
    const double gain = VolumeToGain(volume);
    const double expected = 0.5 / std::sqrt(2.0) * gain;
    for (const auto& run : runs) {
        SCOPED_TRACE("run at frame " + std::to_string(run.begin));
        const std::size_t fade = kSinkRate / 100;
        for (std::size_t at = run.begin + fade; at < run.begin + kSinkRate / 5;
             at += kSinkRate / 50) {
            const double rms = testing::Rms(rec, at, at + kSinkRate / 50);
            EXPECT_NEAR(20 * std::log10(rms / expected), 0.0, 3.0) << "at +" << at - run.begin;
        }
        float peak = 0;
        for (std::size_t i = run.begin; i < run.begin + kSinkRate / 5; ++i)
            peak = std::max(peak, testing::Peak(rec, i));
        EXPECT_LE(peak, 0.5 * gain * 1.2 + 0.002);
    }
}

// A steady tone follows the volume (each channel on its own) and the pause.
TEST_F(NullSinkTest, RecordedToneFollowsVolumeAndPause) {
    {
        auto player = CreateMediaPlayer();
        ASSERT_TRUE(player->Open(Fixture("tone1k.mp3")));
        player->SetVolume(100, 100);
        player->Play(-1);
        ASSERT_TRUE(WaitPosition(*player, 1500));
        // Left to the curve's half amplitude; 101 is out of range and leaves the right alone.
        player->SetVolume(79, 101);
        ASSERT_TRUE(WaitPosition(*player, 3000));
        player->Pause();
        ASSERT_TRUE(sink_.WaitRecorded(kSinkRate * 3 / 2));
        EXPECT_EQ(player->GetState(), MediaPlayer::kPaused);
    }
    const std::vector<float> rec = sink_.Finish();
    const std::size_t window = kSinkRate / 20;  // 50 ms
    const double full = 0.5 / std::sqrt(2.0);   // RMS of the tone at unity gain
    const double half = full * VolumeToGain(79);
    auto near = [](double value, double expected, double tolerance) {
        return std::fabs(value - expected) <= expected * tolerance;
    };
    auto channelRms = [&](std::size_t at, int c) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i) sum += rec[2 * i + c] * rec[2 * i + c];
        return std::sqrt(sum / window);
    };
    int fullCount = 0, halfCount = 0, crossings = 0;
    std::size_t firstHalf = SIZE_MAX, lastFull = 0, lastSound = 0;
    const std::size_t windows = testing::Frames(rec) / window;
    ASSERT_GE(windows, 60u);
    for (std::size_t w = 0; w < windows; ++w) {
        const std::size_t at = w * window;
        const double left = channelRms(at, 0), right = channelRms(at, 1);
        if (near(left, full, 0.05) && near(right, full, 0.05)) {
            ++fullCount;
            lastFull = w;
            for (std::size_t i = std::max<std::size_t>(at, 1); i < at + window; ++i)
                crossings += rec[2 * (i - 1)] < 0 && rec[2 * i] >= 0;
        }
        if (near(left, half, 0.08) && near(right, full, 0.05)) {
            ++halfCount;
            firstHalf = std::min(firstHalf, w);
        }
        if (left > 1e-3 || right > 1e-3) lastSound = w;
    }
    EXPECT_GE(fullCount, 15);  // of about 30
    EXPECT_GE(halfCount, 15);
    EXPECT_LT(lastFull, firstHalf);
    // Silent while paused: the last second holds nothing.
    EXPECT_LT(lastSound + 20, windows);
    EXPECT_GT(lastSound, firstHalf);
    ASSERT_GT(fullCount, 0);
    const double hz = crossings / (fullCount * static_cast<double>(window) / kSinkRate);
    EXPECT_NEAR(hz, 1000.0, 10.0);
}

}  // namespace
}  // namespace tavimo
