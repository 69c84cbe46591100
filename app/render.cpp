// tavimo-render: starts the player on the offscreen platform and writes each of its windows to
// a PNG file, for reviews and the README.
//   tavimo-render OUTDIR [--after MS] [SONG...]
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/launch.h"
#include "app/player.h"

int main(int argc, char** argv) {
    // An OUTDIR starting with '-' is refused, so an option is never taken for the directory.
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: tavimo-render OUTDIR [--after MS] [SONG...]\n");
        return 2;
    }
    // An explicit QT_QPA_PLATFORM setting is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    int afterMs = 300;
    std::vector<char*> args{argv[0]};
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--after") == 0 && i + 1 < argc) {
            // A trailing --after with no value is passed on as a song, and a non-numeric value
            // gives 0 ms.
            afterMs = std::atoi(argv[++i]);
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    // The null entry ends the array as argv does, and count does not include it.
    args.push_back(nullptr);
    return tavimo::RunPlayer(count, args.data(), [&](tavimo::Player&) {
        QTimer::singleShot(afterMs, [outDir] {
            QDir().mkpath(outDir);
            int written = 0;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                // Only visible windows with an object name are saved, each as OUTDIR/name.png.
                if (!window->isVisible() || window->objectName().isEmpty()) continue;
                const QString file = outDir + QLatin1Char('/') + window->objectName() + ".png";
                if (window->grab().save(file)) {
                    std::printf("%s\n", file.toLocal8Bit().constData());
                    ++written;
                }
            }
            // Exit status 1 means no window image could be written.
            QCoreApplication::exit(written > 0 ? 0 : 1);
        });
    });
}
