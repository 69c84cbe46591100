#include "app/launch.h"

#include <QApplication>

#include "app/player.h"
#include "common/filenames.h"
#include "common/qt/fonts.h"
#include "common/qt/qtdialogs.h"
#include "common/qt/translations.h"

namespace tavimo {

int RunPlayer(int argc, char** argv, const std::function<void(Player&)>& started) {
    // Docking needs windows the program can place itself, which Wayland does not allow.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    InstallQtTranslations(DialogLocale(QLocale::system()));

    AppState state;
    state.files.dir = ResolveProgramDirectory();
    const std::unique_ptr<MediaPlayer> media = CreateMediaPlayer();
    QtDialogs dialogs;
    Player player(state, *media, dialogs);
    dialogs.SetParent(&player.Main());

    // The shell has split and unquoted the arguments already; Qt removed its own options.
    std::vector<LocalText> args;
    for (int i = 1; i < argc; ++i) args.push_back(FsToLocal(argv[i]));
    player.Start(args);
    if (started) started(player);
    return app.exec();
}

}  // namespace tavimo
