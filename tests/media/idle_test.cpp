// A player with nothing to do leaves the CPU alone: its playback thread sleeps until it is asked
// for something, and still looks after a decoding helper that starts to wait meanwhile.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "media/decoder.h"
#include "media/mediaplayer.h"
#include "tests/media/fixtures.h"

namespace tavimo {
namespace {

using namespace std::chrono_literals;
using testing::WaitFor;


// How often the playback thread has gone to sleep and woken since it started; -1 while there is
// no such thread.
long PlaybackThreadWakeups() {
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    long wakeups = -1;
    while (const dirent* entry = readdir(dir)) {
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::getline(std::ifstream(task + "/comm"), name);
        if (name != "tavimo-play") continue;
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                wakeups = std::stol(line.substr(line.find(':') + 1));
        }
    }
    closedir(dir);
    return wakeups;
}

TEST(IdlePlayerTest, SleepsUntilAskedAndLooksAfterAWaitingHelper) {
    ASSERT_FALSE(DecodingHelperWaiting());
    auto player = CreateMediaPlayer();
    // Settled: the thread has started and gone to sleep.
    long before = -1;
    ASSERT_TRUE(WaitFor([&] {
        const long now = PlaybackThreadWakeups();
        std::this_thread::sleep_for(100ms);
        before = PlaybackThreadWakeups();
        return now >= 0 && now == before;
    }));
    // It used to look for helpers to reap every second.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(PlaybackThreadWakeups(), before);

    // A helper that starts to wait wakes it; killed, the helper is reaped within a second or so.
    EXPECT_TRUE(testing::WaitingHelperIsReapedWhenKilled());
    EXPECT_FALSE(DecodingHelperWaiting());
}

}  // namespace
}  // namespace tavimo
