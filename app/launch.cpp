#include "app/launch.h"

#include <QApplication>
#include <QFileInfo>

#include "app/earlystart.h"
#include "app/mprisservice.h"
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
    // Without a session bus address libdbus starts a bus itself (dbus-launch, forked from a
    // thread of Qt's accessibility bridge): name the user's bus when it has one, else none.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && QFileInfo::exists(socket)
                    ? (QStringLiteral("unix:path=") + socket).toLocal8Bit()
                    : QByteArray("disabled:"));
    }
    // The windows repaint small strips (the filling lyric line, the elapsed time); through X's
    // shared memory each paint first waits a round trip for the server to finish the last one,
    // which cost more than sending the few pixels themselves. Full repaints are rare.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    // Songs on the command line start at once: the sound comes up while Qt starts and the
    // windows are built.
    const std::unique_ptr<MediaPlayer> component = CreateMediaPlayer();
    EarlyStart earlyStart(*component);
    MediaPlayer* const media = &earlyStart;
    if (argc > 1) {
        media->PrepareOutput();
        std::vector<LocalText> args;
        for (int i = 1; i < argc; ++i) args.push_back(FsToLocal(argv[i]));
        earlyStart.Begin(EarlyStart::SongToStart(args));
    }
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    InstallQtTranslations(DialogLocale(QLocale::system()));

    AppState state;
    state.files.dir = ResolveProgramDirectory();
    QtDialogs dialogs;
    Player player(state, *media, dialogs);
    dialogs.SetParent(&player.Main());

    // The shell has split and unquoted the arguments already; Qt removed its own options.
    std::vector<LocalText> args;
    for (int i = 1; i < argc; ++i) args.push_back(FsToLocal(argv[i]));
    player.Start(args);
    // The desktop's media controls, where the session has a bus; both live as long as the
    // main window.
    auto* mpris = new MprisService(*new MprisControl(state, player, *media));
    mpris->Connect();
    if (started) started(player);
    return app.exec();
}

}  // namespace tavimo
