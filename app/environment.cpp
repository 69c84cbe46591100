#include "app/environment.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace tavimo {

namespace {

bool IsEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0';
}

}  // namespace

void PrepareEnvironment() {
    // Docking needs windows the program can place itself, which Wayland does not allow.
    if (std::getenv("WAYLAND_DISPLAY") != nullptr && IsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Without a session bus address libdbus starts a bus itself (dbus-launch, forked from a
    // thread of Qt's accessibility bridge): name the user's bus when it has one, else none.
    if (IsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::string address = "disabled:";
        if (!IsEmpty("XDG_RUNTIME_DIR")) {
            const std::string socket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/bus";
            struct stat st;
            if (stat(socket.c_str(), &st) == 0) address = "unix:path=" + socket;
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    // The windows repaint small strips (the filling lyric line, the elapsed time); through X's
    // shared memory each paint first waits a round trip for the server to finish the last one,
    // which cost more than sending the few pixels themselves. Full repaints are rare.
    if (std::getenv("QT_XCB_NO_MITSHM") == nullptr) setenv("QT_XCB_NO_MITSHM", "1", 1);
}

}  // namespace tavimo
