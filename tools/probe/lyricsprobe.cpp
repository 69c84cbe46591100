// tavimo-probe lyrics FILE: the lyric tables the player builds from FILE, one entry a line.
// tavimo-probe lyrics FILE --at MS: the line the lyrics view highlights at that position.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/filenames.h"
#include "lyrics/lyricfile.h"
#include "lyrics/lyrictiming.h"

namespace tavimo {

namespace {

// The most of a lyric text printed; a longer one ends in a tab and "(cut)", which a text cannot
// hold (its tabs are escaped). A file of long lines, each read by thousands of time tags,
// printed hundreds of gigabytes.
constexpr std::size_t kMaxPrintedBytes = 4096;

// The text as UTF-8 with the characters that would break the line format escaped, at most
// kMaxPrintedBytes of it.
std::string EscapedUtf8(std::string_view text) {
    // No character takes more bytes in local text than in UTF-8, and none more than four: the
    // whole characters of this much make more than the cut.
    const bool longText = text.size() > kMaxPrintedBytes;
    if (longText) text = text.substr(0, kMaxPrintedBytes + 4);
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
    if (longText || out.size() > kMaxPrintedBytes) {
        std::size_t end = std::min(out.size(), kMaxPrintedBytes);
        // Cut between characters, and not inside an escape.
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;
        std::size_t backslashes = 0;
        while (backslashes < end && out[end - 1 - backslashes] == '\\') ++backslashes;
        if (backslashes % 2 == 1) --end;
        out.resize(end);
        out += "\t(cut)";
    }
    return out;
}

// The text as the view shows it: word tags and control characters left out.
std::string ShownText(std::string_view text) {
    std::string shown;
    for (const WordSegment& segment : SplitWordTags(text)) {
        for (const char c : segment.text) {
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) shown += c;
        }
    }
    return shown;
}

// A position in milliseconds: a whole number within the 32-bit range.
bool ReadPosition(const char* text, std::int32_t& position) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    position = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

int ProbeLyrics(int argc, char** argv) {
    std::int32_t position = 0;
    const bool at = argc == 3 && std::strcmp(argv[1], "--at") == 0;
    if (!(argc == 1 || (at && ReadPosition(argv[2], position)))) {
        std::fprintf(stderr, "usage: tavimo-probe lyrics FILE [--at MS]\n");
        return 2;
    }
    // Command-line arguments are file-system names (UTF-8); the player's paths are local text.
    LyricStore store;
    LoadLyricFile(FsToLocal(argv[0]), store);
    const auto tables = store.Snapshot();
    if (at) {
        const std::int32_t line =
            CurrentLineAt(*tables, ShiftedPosition(position, tables->OffsetMs()));
        const std::string text =
            line >= 1
                ? EscapedUtf8(ShownText(tables->LyricText(static_cast<std::size_t>(line - 1))))
                : std::string();
        const std::string out = std::to_string(line) + "\t" + text + "\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    for (std::size_t k = 0; !at && k < tables->Count(); ++k) {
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
