// tavimo-probe: reads a lyric file or a song file exactly as the player does.
#include <cstdio>
#include <cstring>

namespace tavimo {
int ProbeLyrics(int argc, char** argv);
int ProbeMedia(int argc, char** argv);
}  // namespace tavimo

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "lyrics") == 0)
        return tavimo::ProbeLyrics(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "media") == 0)
        return tavimo::ProbeMedia(argc - 2, argv + 2);
    std::fprintf(stderr,
                 "usage: tavimo-probe lyrics FILE [--at MS]\n"
                 "       tavimo-probe media FILE [--play SECONDS]\n");
    return 2;
}
