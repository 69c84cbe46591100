// The player on SDL's dummy driver, which consumes in real time: states, positions and ends as
// the rest of the program reads them. Waits poll with generous deadlines.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "media/decoder.h"
#include "media/mediaplayer.h"
#include "tests/media/fixtures.h"

namespace tavimo {
namespace {

using namespace std::chrono_literals;
using testing::Fixture;
using testing::WaitFor;

TEST(PlayerTest, OpenReportsLengthAndStoppedState) {
    const std::pair<const char*, int> cases[] = {
        {"cbr65.mp3", 65}, {"vbr_xing.mp3", 9},  {"vbr_noxing.mp3", 9}, {"sweep.wav", 4},
        {"sweep.wma", 4},  {"short.mp3", 0},     {"mp3_named.wav", 9},  {"wav_named.mp3", 4},
        {"free.mp3", 9},   {"truncated.wma", 9}, {"rf64_huge.wav", 4},
    };
    auto player = CreateMediaPlayer();
    EXPECT_EQ(player->GetState(), MediaPlayer::kNotReady);
    EXPECT_EQ(player->GetPosition(), -1);
    EXPECT_EQ(player->GetLength(), 0);
    for (const auto& [file, seconds] : cases) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(player->Open(Fixture(file)));
        EXPECT_EQ(player->GetLength(), seconds);
        EXPECT_EQ(player->GetState(), MediaPlayer::kStopped);
        EXPECT_EQ(player->GetPosition(), 0);
    }
}

// SDL and the libraries it brings are loaded for the first song, not with the player. In a process
// of its own, since any earlier test of this program loads them.
TEST(PlayerTest, SoundLibraryLoadsOnlyWhenASongIsNear) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto loaded = [] {
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (library) dlclose(library);
        return library != nullptr;
    };
    const auto check = [&](bool prepareFirst) {
        auto player = CreateMediaPlayer();
        std::this_thread::sleep_for(50ms);  // time for a playback thread to load it early
        if (loaded()) return 1;
        if (prepareFirst) {
            player->PrepareOutput();
        } else {
            if (!player->Open(Fixture("cbr65.mp3"))) return 2;
            player->Play(-1);
        }
        if (!WaitFor(loaded)) return 3;
        if (!prepareFirst && !WaitFor([&] { return player->GetPosition() > 0; })) return 4;
        return 0;
    };
    EXPECT_EXIT(std::exit(check(true)), ::testing::ExitedWithCode(0), "") << "prepared";
    EXPECT_EXIT(std::exit(check(false)), ::testing::ExitedWithCode(0), "") << "opened and played";
}

// Waiting for the output returns once the song's device is open (its thread made), and at once
// when nothing plays; never by running out its limit. In a process of its own, so that no other
// test's device is running.
TEST(PlayerTest, AwaitOutputReturnsOnceTheDeviceIsOpen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto threads = [] {
        const std::filesystem::directory_iterator tasks("/proc/self/task");
        return std::distance(begin(tasks), end(tasks));
    };
    const auto check = [&] {
        const auto start = std::chrono::steady_clock::now();
        const auto early = [&] { return std::chrono::steady_clock::now() - start < 30s; };
        auto player = CreateMediaPlayer();
        player->AwaitOutput(60000);
        if (!early()) return 1;
        if (!player->Open(Fixture("cbr65.mp3"))) return 2;
        player->AwaitOutput(60000);  // opened, not playing
        if (!early()) return 3;
        player->Play(-1);
        player->AwaitOutput(60000);
        if (!early()) return 4;
        const auto atReturn = threads();
        // Playing for real now: every thread of the output is there, and was at the return.
        if (!WaitFor([&] { return player->GetPosition() > 300; })) return 5;
        if (threads() > atReturn) return 6;
        return 0;
    };
    EXPECT_EXIT(std::exit(check()), ::testing::ExitedWithCode(0), "");
}

TEST(PlayerTest, DamagedFileLeavesNothingOpen) {
    auto player = CreateMediaPlayer();
    for (const auto& file : testing::WriteDamagedFiles()) {
        SCOPED_TRACE(file.what);
        // A song is playing when the damaged one is opened: it is closed all the same.
        ASSERT_TRUE(player->Open(Fixture("sweep.wav")));
        player->Play(-1);
        EXPECT_FALSE(player->Open(file.path));
        EXPECT_EQ(player->GetState(), MediaPlayer::kNotReady);
        EXPECT_EQ(player->GetPosition(), -1);
        EXPECT_EQ(player->GetLength(), 0);
        player->Play(-1);
        player->Play(1000);
        player->Stop();
        EXPECT_EQ(player->GetState(), MediaPlayer::kNotReady);
        EXPECT_EQ(player->GetPosition(), -1);
    }
    // Nothing got stuck: the next good file plays.
    ASSERT_TRUE(player->Open(Fixture("short.mp3")));
    player->Play(-1);
    EXPECT_TRUE(WaitFor([&] { return player->GetPosition() > 50; }));
}

TEST(PlayerTest, PauseKeepsThePositionAndResumeGoesOn) {
    auto player = CreateMediaPlayer();
    ASSERT_TRUE(player->Open(Fixture("sweep.wav")));
    const auto started = std::chrono::steady_clock::now();
    player->Play(-1);
    EXPECT_EQ(player->GetState(), MediaPlayer::kPlaying);

    // The position follows the device: never backwards, and at about the pace of the clock.
    std::int32_t last = 0;
    ASSERT_TRUE(WaitFor([&] {
        const std::int32_t p = player->GetPosition();
        EXPECT_GE(p, last);
        last = p;
        return p >= 800;
    }));
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
    EXPECT_GT(wall, 800 * 0.9);

    player->Pause();
    EXPECT_EQ(player->GetState(), MediaPlayer::kPaused);
    // What the device holds still plays out: the position stops once it has been heard.
    std::int32_t paused = player->GetPosition();
    ASSERT_TRUE(WaitFor([&] {
        std::this_thread::sleep_for(60ms);
        const std::int32_t p = player->GetPosition();
        const bool still = p == paused;
        paused = p;
        return still;
    }));
    EXPECT_GE(paused, last);
    // The pause is heard after the device's two periods at most.
    EXPECT_LT(paused, last + 500);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(player->GetPosition(), paused);
    EXPECT_EQ(player->GetState(), MediaPlayer::kPaused);

    player->Play(-1);
    EXPECT_EQ(player->GetState(), MediaPlayer::kPlaying);
    EXPECT_GE(player->GetPosition(), paused);
    EXPECT_TRUE(WaitFor([&] { return player->GetPosition() >= paused + 200; }));
}

TEST(PlayerTest, SeekPlaysToTheEndAndStaysThere) {
    auto player = CreateMediaPlayer();
    ASSERT_TRUE(player->Open(Fixture("cbr65.mp3")));
    player->Play(-1);
    player->Pause();
    // A seek while paused plays again from there.
    player->Play(64500);
    EXPECT_EQ(player->GetState(), MediaPlayer::kPlaying);
    EXPECT_EQ(player->GetPosition(), 64500);
    std::int32_t last = 64500;
    ASSERT_TRUE(WaitFor([&] {
        const std::int32_t p = player->GetPosition();
        EXPECT_GE(p, last);
        last = p;
        return player->GetState() == MediaPlayer::kStopped;
    }));
    EXPECT_EQ(player->GetPosition(), 65900);  // the length in milliseconds
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(player->GetPosition(), 65900);
    EXPECT_EQ(player->GetState(), MediaPlayer::kStopped);
    EXPECT_EQ(player->GetLength(), 65);

    // Playing again after the end starts over.
    player->Play(-1);
    EXPECT_EQ(player->GetState(), MediaPlayer::kPlaying);
    EXPECT_LT(player->GetPosition(), 1000);
}

TEST(PlayerTest, StopRewindsAndKeepsTheFileOpen) {
    auto player = CreateMediaPlayer();
    ASSERT_TRUE(player->Open(Fixture("vbr_xing.mp3")));
    player->Play(3000);
    ASSERT_TRUE(WaitFor([&] { return player->GetPosition() >= 3200; }));
    player->Stop();
    EXPECT_EQ(player->GetState(), MediaPlayer::kStopped);
    EXPECT_EQ(player->GetPosition(), 0);
    std::this_thread::sleep_for(300ms);  // nothing plays on
    EXPECT_EQ(player->GetPosition(), 0);
    EXPECT_EQ(player->GetLength(), 9);

    player->Play(-1);
    EXPECT_TRUE(WaitFor([&] { return player->GetPosition() >= 200; }));
    EXPECT_LT(player->GetPosition(), 3000);
}

TEST(PlayerTest, SongShorterThanASecondEnds) {
    auto player = CreateMediaPlayer();
    ASSERT_TRUE(player->Open(Fixture("short.mp3")));
    EXPECT_EQ(player->GetLength(), 0);
    player->Play(-1);
    ASSERT_TRUE(WaitFor([&] { return player->GetState() == MediaPlayer::kStopped; }));
    EXPECT_EQ(player->GetPosition(), 600);
}

// A decoding helper that stops answering (stopped here with SIGSTOP, as one stuck inside FFmpeg
// would be): the song reads as ended with its position at the end, so that the player goes on,
// the helper is ended and reaped, and the next song plays.
TEST(PlayerTest, StalledHelperEndsTheSongAndTheNextPlays) {
    auto player = CreateMediaPlayer();
    const std::string file = Fixture("rf64_huge.wav");
    ASSERT_TRUE(player->Open(file));
    player->Play(-1);
    ASSERT_TRUE(WaitFor([&] { return player->GetPosition() >= 300; }));
    const pid_t helper = testing::HelperWith(file);
    ASSERT_GT(helper, 0);
    ASSERT_EQ(kill(helper, SIGSTOP), 0);
    ASSERT_TRUE(WaitFor([&] { return player->GetState() == MediaPlayer::kNotReady; }));
    EXPECT_GE(player->GetPosition(), player->GetLength() * 1000);
    const std::vector<pid_t> children = testing::ChildProcesses();
    EXPECT_EQ(std::find(children.begin(), children.end(), helper), children.end());
    player->Play(-1);  // nothing more plays from it
    EXPECT_EQ(player->GetState(), MediaPlayer::kNotReady);

    ASSERT_TRUE(player->Open(Fixture("sweep.wma")));
    player->Play(-1);
    EXPECT_TRUE(WaitFor([&] { return player->GetPosition() >= 300; }));
    EXPECT_EQ(player->GetState(), MediaPlayer::kPlaying);
}

// Closing does not wait for a stalled helper (a hang would be for ever; the limit is generous
// for a loaded machine, the time itself is measured in the benchmark).
TEST(PlayerTest, CloseDoesNotWaitForAStalledHelper) {
    for (const char* name : {"rf64_huge.wav", "sweep.wma"}) {
        SCOPED_TRACE(name);
        auto player = CreateMediaPlayer();
        const std::string file = Fixture(name);
        ASSERT_TRUE(player->Open(file));
        player->Play(-1);
        ASSERT_TRUE(WaitFor([&] { return player->GetPosition() >= 200; }));
        const pid_t helper = testing::HelperWith(file);
        ASSERT_GT(helper, 0);
        ASSERT_EQ(kill(helper, SIGSTOP), 0);
        const auto closing = std::chrono::steady_clock::now();
        player.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - closing, 3s);
        const std::vector<pid_t> children = testing::ChildProcesses();
        EXPECT_EQ(std::find(children.begin(), children.end(), helper), children.end());
    }
}

// A song that took the waiting helper: the player starts the next helper once the song plays.
TEST(PlayerTest, NextHelperWaitsOnceTheSongPlays) {
    auto player = CreateMediaPlayer();
    const std::string file = Fixture("sweep.wma");
    ASSERT_TRUE(player->Open(file));
    player->Play(-1);
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<pid_t> children = testing::ChildProcesses();
        return children.size() == 2 &&
               testing::HasOpen(children[0], file) != testing::HasOpen(children[1], file);
    }));
    EXPECT_EQ(player->GetState(), MediaPlayer::kPlaying);
}

// The helper waiting for the next song ends (the system may end idle processes): the player
// reaps it within about a second, not at the next song, whether or not a song plays meanwhile.
TEST(PlayerTest, WaitingHelperThatEndsIsReapedAtOnce) {
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "while an MP3 plays" : "with nothing open");
        auto player = CreateMediaPlayer();
        if (playing) {
            ASSERT_TRUE(player->Open(Fixture("chirp.mp3")));
            player->Play(-1);
        }
        // MP3 needs no helper: the one helper is the waiting one (its start can lag a little).
        EXPECT_TRUE(testing::WaitingHelperIsReapedWhenKilled());
        if (playing) {
            EXPECT_EQ(player->GetState(), MediaPlayer::kPlaying);
        }
    }
}

TEST(PlayerTest, PositionIsSafeFromAnotherThread) {
    auto player = CreateMediaPlayer();
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done) {
            const std::int32_t p = player->GetPosition();
            if (p < -1 || p > 65900) ++bad;
        }
    });
    const char* files[] = {"cbr65.mp3", "sweep.wma", "vbr_noxing.mp3", "sweep.wav"};
    for (int round = 0; round < 3; ++round) {
        for (const char* file : files) {
            player->Open(Fixture(file));
            player->Play(-1);
            std::this_thread::sleep_for(20ms);
            player->Play(2000);
            player->Pause();
            player->Play(-1);
            player->Stop();
        }
    }
    done = true;
    reader.join();
    EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace tavimo
