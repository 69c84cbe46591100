// The lyrics window's 10 ms tick: LyricsView::ShowLyricsAt on a 200-line lyric table, the
// position stepping by 10 ms as it does while a song plays, against real labels in a lyrics
// window on Qt's offscreen platform, repaints included. Most ticks change nothing; one in about
// 150 moves the lines, and that one sets eleven label texts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <array>
#include <string>

#include "common/qt/fonts.h"
#include "common/qt/skinnedwindow.h"
#include "lyrics/lyrictables.h"
#include "lyricsui/lyricsview.h"
#include "lyricsui/lyricswindow.h"

namespace tavimo {
namespace {

constexpr int kLines = 200;
constexpr int kLineMs = 1490;  // 200 lines over a 5-minute song

LyricTables TwoHundredLines() {
    LyricTables tables;
    for (int i = 0; i < kLines; ++i) {
        // GB18030 text as a lyric file holds it: "第N行" and some ASCII.
        const std::string text = "\xB5\xDA" + std::to_string(i + 1) + "\xD0\xD0 line of the song";
        tables.Append(500 + i * kLineMs, text);
    }
    return tables;
}

// A shown lyrics window with its eleven labels bound to a view of 200 lines.
struct ShownLyrics {
    ShownLyrics() : main(297, 391), window(&main, QPixmap()), view(store) {
        store.Replace(TwoHundredLines());
        window.show();
        std::array<QLabel*, 5> above, below;
        for (int i = 0; i < 5; ++i) {
            above[i] = window.lines[i];
            below[i] = window.lines[6 + i];
        }
        view.BindLyricLabels(0xFFFFFF, 0x00FFFF, above, window.lines[5], below);
    }

    LyricStore store;
    SkinnedWindow main;
    LyricsWindow window;
    LyricsView view;
};

// One tick per iteration; the position runs through the whole song and starts again.
void BM_ShowLyricsAtTick(benchmark::State& state) {
    ShownLyrics shown;
    LyricsView& view = shown.view;
    const std::int32_t end = 500 + kLines * kLineMs;
    std::int32_t position = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.ShowLyricsAt(position, false));
        // Any repaint the tick asked for is part of its cost.
        QApplication::processEvents();
        position = position + 10 < end ? position + 10 : 0;
    }
    state.SetLabel("10 ms steps over a 200-line table");
}
BENCHMARK(BM_ShowLyricsAtTick)->Unit(benchmark::kMicrosecond);

// The tick that moves the lines: all eleven labels get new text.
void BM_ShowLyricsAtLineChange(benchmark::State& state) {
    ShownLyrics shown;
    LyricsView& view = shown.view;
    int line = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.ShowLyricsAt(500 + line * kLineMs, false));
        QApplication::processEvents();
        line = (line + 1) % kLines;
    }
}
BENCHMARK(BM_ShowLyricsAtLineChange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavimo

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tavimo::InstallFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
