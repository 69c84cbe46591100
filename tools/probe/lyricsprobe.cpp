// tavimo-probe lyrics FILE: the lyric tables the player builds from FILE, one entry a line.
#include <cstdio>
#include <string>

#include "lyrics/lyricfile.h"

namespace tavimo {

namespace {

// The text as UTF-8 with the characters that would break the line format escaped.
std::string EscapedUtf8(std::string_view text) {
    std::string out;
    for (const char c : LocalToUtf8(text)) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

int ProbeLyrics(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: tavimo-probe lyrics FILE\n");
        return 2;
    }
    // Command-line arguments are file-system names (UTF-8); the player's paths are local text.
    LyricStore store;
    LoadLyricFile(Utf8ToLocal(argv[0]), store);
    const auto tables = store.Snapshot();
    for (std::size_t k = 0; k < tables->Count(); ++k) {
        const std::string line = std::to_string(tables->LyricTimes()[k]) + "\t" +
                                 EscapedUtf8(tables->LyricText(k)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("tavimo-probe: writing the output");
        return 1;
    }
    return 0;
}

}  // namespace tavimo
