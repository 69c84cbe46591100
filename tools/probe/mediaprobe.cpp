#include <cstdio>

namespace tavimo {

int ProbeMedia(int, char**) {
    std::fprintf(stderr, "tavimo-probe: 'media' is not built into this version\n");
    return 2;
}

}  // namespace tavimo
