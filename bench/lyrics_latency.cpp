// How late the lyrics window shows a line: the media clock runs on the wall clock, and a 1 ms
// poll notes when the middle label turns to each line; the delay is that moment minus the line's
// time. Prints median, 90th percentile and maximum in milliseconds.
//   lyrics_latency [SECONDS]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/qt/fonts.h"
#include "lyricsui/lyricscontroller.h"

namespace tavimo {
namespace {

// Plays forever, its position the time since the measurement began.
class WallClockMedia : public MediaPlayer {
public:
    explicit WallClockMedia(const QElapsedTimer& clock) : clock_(clock) {}
    bool Open(const LocalText&) override { return true; }
    void Play(std::int32_t) override {}
    void Pause() override {}
    void Stop() override {}
    int GetState() override { return kPlaying; }
    std::int32_t GetPosition() override { return static_cast<std::int32_t>(clock_.elapsed()); }
    std::int32_t GetLength() override { return 3600; }
    void SetVolume(int, int) override {}

private:
    const QElapsedTimer& clock_;
};

class NoDialogs : public Dialogs {
public:
    std::vector<LocalText> OpenFiles(const LocalText&, const LocalText&, bool) override {
        return {};
    }
    LocalText BrowseFolder(const LocalText&) override { return {}; }
    bool ChooseColor(std::int32_t&) override { return false; }

protected:
    int ShowMessage(const LocalText&, const LocalText&, int) override { return kAnswerOk; }
};

}  // namespace
}  // namespace tavimo

int main(int argc, char** argv) {
    using namespace tavimo;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;

    QElapsedTimer clock;
    WallClockMedia media(clock);
    NoDialogs dialogs;
    SkinnedWindow main(297, 391);
    Playlist playlist;
    Settings settings;
    DockState dock;
    LyricStore store;
    LyricsController controller({main, playlist, settings, dock, store, media, dialogs});
    main.show();

    // Lines at irregular gaps of 80 to 320 ms.
    LyricTables tables;
    std::vector<int> times;
    for (int t = 500, k = 0; t < seconds * 1000; t += 80 + (k * 97) % 241, ++k) {
        times.push_back(t);
        tables.Append(t, "line " + std::to_string(k));
    }
    store.Replace(std::move(tables));
    // Lyrics already loaded, shown as a search that found them shows them.
    clock.start();
    controller.Open();
    controller.View().ShowLyricsAt(media.GetPosition(), true);
    controller.Window()->lyricsTimer->start(LyricsController::kViewTickMs);

    std::vector<double> delays;
    QString last = controller.Window()->lines[5]->text();
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QString now = controller.Window()->lines[5]->text();
        if (now != last && now.startsWith(QStringLiteral("line "))) {
            const int k = now.mid(5).toInt();
            delays.push_back(static_cast<double>(clock.elapsed() - times[k]));
            last = now;
        }
        if (clock.elapsed() > seconds * 1000) app.quit();
    });
    poll.start(1);
    app.exec();

    if (delays.empty()) {
        std::fprintf(stderr, "no line was shown\n");
        return 1;
    }
    std::sort(delays.begin(), delays.end());
    std::printf("lines %zu  delay ms: median %.0f  p90 %.0f  max %.0f\n", delays.size(),
                delays[delays.size() / 2], delays[delays.size() * 9 / 10], delays.back());
    return 0;
}
