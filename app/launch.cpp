#include "app/launch.h"

#include <QApplication>

#include "app/earlystart.h"
#include "app/environment.h"
#include "app/mprisservice.h"
#include "app/player.h"
#include "common/filenames.h"
#include "common/qt/fonts.h"
#include "common/qt/qtdialogs.h"
#include "common/qt/translations.h"

namespace tavimo {

int RunPlayer(int argc, char** argv, const std::function<void(Player&)>& started) {
    PrepareEnvironment();
    // Songs on the command line start at once: the sound comes up while Qt starts and the
    // windows are built.
    const std::unique_ptr<MediaPlayer> component = CreateMediaPlayer();
    EarlyStart earlyStart(*component);
    earlyStart.BeginCommandLine(argc, argv);
    return RunPlayerWith(argc, argv, earlyStart, started);
}

int RunPlayerWith(int argc, char** argv, MediaPlayer& media,
                  const std::function<void(Player&)>& started) {
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    InstallQtTranslations(DialogLocale(QLocale::system()));

    AppState state;
    state.files.dir = ResolveProgramDirectory();
    QtDialogs dialogs;
    Player player(state, media, dialogs);
    dialogs.SetParent(&player.Main());

    // The shell has split and unquoted the arguments already; Qt removed its own options.
    std::vector<LocalText> args;
    for (int i = 1; i < argc; ++i) args.push_back(FsToLocal(argv[i]));
    player.Start(args);
    // The desktop's media controls, where the session has a bus; both live as long as the
    // main window.
    auto* mpris = new MprisService(*new MprisControl(state, player, media));
    mpris->Connect();
    if (started) started(player);
    return app.exec();
}

}  // namespace tavimo
