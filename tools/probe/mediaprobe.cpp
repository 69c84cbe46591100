// tavimo-probe media FILE [--play SECONDS]: opens a song file with the player's media component
// and prints its length and state; with --play it plays that long (on SDL's dummy driver when
// there is no sound device) and prints the position every 500 ms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/filenames.h"
#include "media/sdlmediaplayer.h"

namespace tavimo {

int ProbeMedia(int argc, char** argv) {
    const char* file = nullptr;
    double playSeconds = -1;
    bool bad = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--play") == 0 && i + 1 < argc) {
            char* end = nullptr;
            playSeconds = std::strtod(argv[++i], &end);
            bad = bad || *end != '\0' || playSeconds < 0;
        } else if (!file) {
            file = argv[i];
        } else {
            bad = true;
        }
    }
    if (!file || bad) {
        std::fprintf(stderr, "usage: tavimo-probe media FILE [--play SECONDS]\n");
        return 2;
    }

    SdlMediaPlayer player;
    // In the player the component has long been up when a song is chosen; let its start-up
    // (SDL's audio, the sound server) finish first so the figures below are the ones heard then.
    if (playSeconds >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto opened = std::chrono::steady_clock::now();
    // Paths come from the command line in UTF-8; the component takes local text.
    player.Open(FsToLocal(file));
    // How long the calling thread was held by Open (it reads and scans the file); on stderr.
    std::fprintf(
        stderr, "open_ms=%.2f\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened)
            .count());
    std::printf("length_s=%d\nstate=%d\n", player.GetLength(), player.GetState());
    std::fflush(stdout);
    if (playSeconds < 0) return 0;

    player.Play(-1);
    const auto until = opened + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(playSeconds));
    for (auto next = std::chrono::steady_clock::now(); next < until;
         next += std::chrono::milliseconds(500)) {
        std::this_thread::sleep_until(next);
        std::printf("position_ms=%d\n", player.GetPosition());
        std::fflush(stdout);
    }
    std::this_thread::sleep_until(until);
    if (const std::int64_t first = player.FirstFrameTimeNs()) {
        const std::int64_t openedNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(opened.time_since_epoch()).count();
        // On stderr, so that the output above stays what scripts read.
        std::fprintf(stderr, "first_sample_ms=%.1f\n", (first - openedNs) / 1e6);
    }
    std::printf("state=%d\n", player.GetState());
    return 0;
}

}  // namespace tavimo
