// Parsing lyric-like text against the quadratic literal parser, and loading a typical file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "lyrics/lrcparser.h"
#include "lyrics/lyricfile.h"
#include "tests/lyrics/lrcreference.h"

namespace tavimo {
namespace {

std::string TimeTag(std::int32_t ms) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", ms / 60000, ms / 1000 % 60, ms / 10 % 100);
    return tag;
}

// GBK lyric text of about `tags` time tags: four header tags at 0, then lines at rising times,
// every fifth line a chorus line carrying two to four tags further on in the song.
LocalText LyricLikeText(int tags) {
    std::mt19937 rng(1);
    LocalText text = "[ti:\xB8\xE8\xC3\xFB]\r\n[ar:\xB8\xE8\xCA\xD6]\r\n[al:x]\r\n[by:y]\r\n";
    int count = 4;
    std::int32_t t = 1000;
    for (int line = 0; count < tags; ++line) {
        const int n = line % 5 == 4 ? std::min(2 + static_cast<int>(rng() % 3), tags - count) : 1;
        for (int k = 0; k < n; ++k) text += TimeTag(t + k * 45000);
        count += n;
        text += "\xB5\xDA" + std::to_string(line) + "\xD0\xD0 lyric words here\r\n";
        t += 2000 + static_cast<std::int32_t>(rng() % 3000);
    }
    return text;
}

void BM_ParseLyricText(benchmark::State& state) {
    const LocalText text = LyricLikeText(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ParseLyricText(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ParseLyricTextReference(benchmark::State& state) {
    const LocalText text = LyricLikeText(static_cast<int>(state.range(0)));
    if (reference::ParseLyricText(text) != ParseLyricText(text)) {
        state.SkipWithError("the parser and the reference disagree");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(reference::ParseLyricText(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ParseLyricText)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ParseLyricTextReference)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);

// A typical file: 100 lines (a few with two tags) of Chinese lyrics, UTF-8 with a byte-order
// mark, read from the page cache.
void BM_LoadLyricFile(benchmark::State& state) {
    char dir[] = "/tmp/lyrics-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + "/song.lrc";
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF" << LocalToUtf8(LyricLikeText(110));
    LyricStore store;
    for (auto _ : state) LoadLyricFile(path, store);
    if (store.Snapshot()->Count() != 110) state.SkipWithError("the file did not load");
    unlink(path.c_str());
    rmdir(dir);
}
BENCHMARK(BM_LoadLyricFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavimo
