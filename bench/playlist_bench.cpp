// The playlist at its largest expected size: loading a 10,000-song file into the model and the
// main window's list box, saving it, and adding a folder of 10,000 MP3 files.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <QApplication>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "app/appstate.h"
#include "app/mainwindow.h"
#include "common/dialogs.h"
#include "common/programfiles.h"
#include "media/mediaplayer.h"
#include "playlist/playlisteditor.h"
#include "playlist/playlistfile.h"

namespace tavimo {
namespace {

// Songs in each benchmark's playlist, and the number of files the folder benchmark creates.
constexpr int kSongs = 10000;

// Every call returns at once: Open fails, the state is kNotReady and the position is -1; it is the
// player handed to the editor in BM_AddFolderIntoListBox.
class SilentMedia : public MediaPlayer {
public:
    bool Open(const LocalText&) override { return false; }
    void Play(std::int32_t) override {}
    void Pause() override {}
    void Stop() override {}
    int GetState() override { return kNotReady; }
    std::int32_t GetPosition() override { return -1; }
    std::int32_t GetLength() override { return 0; }
    void SetVolume(int, int) override {}
};

// Answers the folder browser with one folder; anything else is cancelled.
class FolderDialogs : public Dialogs {
public:
    // The load benchmark passes an empty folder, so there a folder browser reads as cancelled.
    explicit FolderDialogs(LocalText folder) : folder_(std::move(folder)) {}
    std::vector<LocalText> OpenFiles(const LocalText&, const LocalText&, bool) override {
        return {};
    }
    LocalText BrowseFolder(const LocalText&) override { return folder_; }
    bool ChooseColor(std::int32_t&) override { return false; }

protected:
    // Answers every message with kAnswerOk, which is not kAnswerYes, so any yes/no question counts
    // as refused.
    int ShowMessage(const LocalText&, const LocalText&, int) override { return kAnswerOk; }

private:
    LocalText folder_;
};

// The temporary folder's UTF-8 path as local text, the form every program path takes.
LocalText Dir(const QTemporaryDir& dir) {
    return Utf8ToLocal(dir.path().toStdString());
}

// Paths of the kind a music collection has: a few hundred album folders with Chinese names.
void FillPlaylist(Playlist& list) {
    // i / 40 puts 40 songs in each singer folder, 250 folders for 10000 songs; only songs with i %
    // 3 == 0 get a lyric link. Example: i = 85 goes to folder 2 with no lyric, since 85 % 3 is 1.
    for (int i = 0; i < kSongs; ++i) {
        const std::string n = std::to_string(i);
        list.AddSongEntry(Local("/home/user/音乐/歌手 ") + std::to_string(i / 40) +
                              Local("/专辑/") + n + Local(" 一首好听的歌.mp3"),
                          i % 3 == 0 ? Local("/home/user/歌词/") + n + ".lrc" : kNoLyricLink);
    }
}

void BM_LoadPlaylistIntoListBox(benchmark::State& state) {
    QTemporaryDir dir;
    const LocalText file = Dir(dir) + "/list.ini";
    {
        Playlist source;
        FillPlaylist(source);
        SavePlaylist(source, file);
    }
    AppState app;
    // Built on the same AppState whose playlist the loop loads; its songList is what the counter
    // reads afterwards.
    MainWindow window(app);
    FolderDialogs dialogs({});
    for (auto _ : state) {
        // Each iteration loads the same file into app.playlist again.
        if (!LoadPlaylist(app.playlist, dialogs, file)) state.SkipWithError("load failed");
    }
    benchmark::DoNotOptimize(window.songList->count());
    state.counters["songs"] = window.songList->count();
}
BENCHMARK(BM_LoadPlaylistIntoListBox)->Unit(benchmark::kMillisecond);

void BM_SavePlaylist(benchmark::State& state) {
    QTemporaryDir dir;
    const LocalText file = Dir(dir) + "/list.ini";
    Playlist list;
    FillPlaylist(list);
    for (auto _ : state) SavePlaylist(list, file);
    // Formats the list once more after the loop, outside timing, only to report the size of what
    // each save wrote.
    state.counters["bytes"] =
        static_cast<double>(FormatPlaylist(list.SongPaths(), list.LyricLinks()).size());
}
BENCHMARK(BM_SavePlaylist)->Unit(benchmark::kMillisecond);

void BM_AddFolderIntoListBox(benchmark::State& state) {
    QTemporaryDir dir;
    const LocalText songs = Dir(dir) + Local("/歌曲");
    // The file system takes UTF-8 bytes, so the local path is converted back.
    mkdir(LocalToUtf8(songs).c_str(), 0755);
    for (int i = 0; i < kSongs; ++i) {
        // 7919 is odd and not a multiple of 5, so each name from 0 to 9999 appears exactly once
        // but out of numeric order: i = 1 gives 7919, i = 2 gives 5838. Each temporary stream
        // creates an empty file and closes it at the end of the statement.
        std::ofstream(LocalToUtf8(songs + "/" + std::to_string(i * 7919 % kSongs) +
                                  Local(" 一首好听的歌.MP3")));
    }
    AppState app;
    MainWindow window(app);
    SilentMedia media;
    FolderDialogs dialogs(songs);
    app.files.dir = Dir(dir);
    // The callback ignores its argument.
    PlaylistEditor editor(app.playlist, media, dialogs, app.files, [](int) {});
    for (auto _ : state) {
        // The untimed Clear makes each AddFolder start from an empty playlist; without it the list
        // would grow by 10000 songs each iteration.
        state.PauseTiming();
        app.playlist.Clear();
        state.ResumeTiming();
        // The timed step; FolderDialogs answers any folder browser with the songs folder.
        editor.AddFolder();
    }
    state.counters["songs"] = window.songList->count();
}
BENCHMARK(BM_AddFolderIntoListBox)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavimo

int main(int argc, char** argv) {
    // Offscreen unless the caller chose a platform, so the benchmark runs without a display;
    // QApplication must exist before any MainWindow is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Any argument the library does not know ends the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
