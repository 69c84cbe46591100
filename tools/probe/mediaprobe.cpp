// tavimo-probe media FILE [--play SECONDS]: opens a song file with the player's media component
// and prints its length and state; with --play it plays that long (on SDL's dummy driver when
// there is no sound device) and prints the position every 500 ms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/media/sdlmediaplayer.h"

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
    const auto opened = std::chrono::steady_clock::now();
    // Paths come from the command line in UTF-8; the component takes local text.
    player.Open(Utf8ToLocal(file));
    std::printf("length_s=%d\nstate=%d\n", player.GetLength(), player.GetState());
    std::fflush(stdout);
    if (playSeconds < 0) return 0;

    player.Play(-1);
    const auto until = opened + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(playSeconds));
    auto next = std::chrono::steady_clock::now();
    bool reported = false;
    for (;;) {
        const std::int64_t first = player.FirstFrameTimeNs();
        if (!reported && first != 0) {
            const double ms = (first - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           opened.time_since_epoch())
                                           .count()) /
                              1e6;
            // On stderr, so that the output above stays what scripts read.
            std::fprintf(stderr, "first_sample_ms=%.1f\n", ms);
            reported = true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) break;
        if (now >= next) {
            std::printf("position_ms=%d\n", player.GetPosition());
            std::fflush(stdout);
            next += std::chrono::milliseconds(500);
        }
        std::this_thread::sleep_until(
            std::min(until, std::min(next, now + std::chrono::milliseconds(2))));
    }
    std::printf("state=%d\n", player.GetState());
    return 0;
}

}  // namespace tavimo
