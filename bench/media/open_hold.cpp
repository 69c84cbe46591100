// How long the component's Open holds the calling thread (the user-interface thread in the
// player), per kind of song, as a session meets them: the component is made and, as the player
// does when its list holds a song that is no MP3, the decoding helper is started aside; a second
// later the songs are opened one after the other, half a second apart, each followed by Play as a
// song start does. Prints "KIND MS" per song. The first WAV is the first song of the session that
// needs the helper, so each run is a process of its own (open_hold.sh runs it several times).
//
// Usage: media_open_hold MP3 WAV WMA DAMAGED [--no-prepare]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/decoder.h"
#include "media/mediaplayer.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: media_open_hold MP3 WAV WMA DAMAGED [--no-prepare]\n");
        return 2;
    }
    const bool prepare = !(argc > 5 && std::strcmp(argv[5], "--no-prepare") == 0);
    using Clock = std::chrono::steady_clock;
    auto player = tavimo::CreateMediaPlayer();
    if (prepare) tavimo::PrepareDecodingHelper();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::vector<std::pair<const char*, const char*>> songs = {
        {"mp3", argv[1]},     {"first_wav", argv[2]},     {"later_wav", argv[2]}, {"wma", argv[3]},
        {"damaged", argv[4]}, {"damaged_again", argv[4]}, {"mp3_again", argv[1]},
    };
    for (const auto& [kind, path] : songs) {
        const auto start = Clock::now();
        player->Open(path);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        player->Play(-1);
        std::printf("%s %.2f\n", kind, ms);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return 0;
}
