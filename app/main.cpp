// The player's executable holds no Qt: it starts a song given on the command line first, and
// only then loads the user interface, whose libraries take longer to load than the song takes
// to sound.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/earlystart.h"
#include "app/environment.h"
#include "common/programfiles.h"

namespace {

constexpr int kOutputWaitMs = 50;

std::string UiModulePath() {
    const std::string exeDir = tavimo::ExecutableDirectory();
    const std::string beside = exeDir + "/tavimo-ui.so";
    return tavimo::ChoosePartPath(tavimo::IsInstalledProgram(),
                                  exeDir + "/" TAVIMO_UI_MODULE_FROM_BINDIR, beside,
                                  access(beside.c_str(), R_OK) == 0, TAVIMO_UI_MODULE_BUILT);
}

}  // namespace

int main(int argc, char** argv) {
    // Before the song's thread starts: it reads the environment.
    tavimo::PrepareEnvironment();
    const std::unique_ptr<tavimo::MediaPlayer> component = tavimo::CreateMediaPlayer();
    tavimo::EarlyStart earlyStart(*component);
    // The song's sound first: while the interface's libraries load, the dynamic loader is held,
    // and with it the loading of SDL and every new thread of the output. Bounded, so that a
    // slow sound server does not hold the window back.
    if (earlyStart.BeginCommandLine(argc, argv)) earlyStart.AwaitOutput(kOutputWaitMs);

    const std::string path = UiModulePath();
    void* ui = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    using RunUi = int (*)(int, char**, tavimo::MediaPlayer*);
    const auto run = ui ? reinterpret_cast<RunUi>(dlsym(ui, "tavimo_run_ui")) : nullptr;
    if (!run) {
        const char* error = dlerror();
        std::fprintf(stderr, "tavimo: cannot load the user interface %s: %s\n", path.c_str(),
                     error ? error : "no entry point");
        // Not a sound without a window to stop it.
        earlyStart.Stop();
        return 1;
    }
    return run(argc, argv, &earlyStart);
}
