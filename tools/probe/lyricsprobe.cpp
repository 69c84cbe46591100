#include <cstdio>

namespace tavimo {

int ProbeLyrics(int, char**) {
    std::fprintf(stderr, "tavimo-probe: 'lyrics' is not built into this version\n");
    return 2;
}

}  // namespace tavimo
