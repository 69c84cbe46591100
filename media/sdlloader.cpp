// SDL is loaded when sound is first needed, not at every start of the program: with its
// dependencies (X11 extensions, Wayland, ALSA, PulseAudio and the codecs PulseAudio links) it is
// some thirty shared libraries, which would cost each start milliseconds of linking and megabytes
// of memory before the first song. The output's few SDL functions are defined here; each opens
// the library on its first call and forwards to it. Without the library, they fail the way SDL
// fails without a sound driver.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

namespace {

struct SdlApi {
    decltype(&SDL_GetError) getError = nullptr;
    decltype(&SDL_SetHint) setHint = nullptr;
    decltype(&SDL_SetHintWithPriority) setHintWithPriority = nullptr;
    decltype(&SDL_ResetHint) resetHint = nullptr;
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
    decltype(&SDL_LockAudioDevice) lockAudioDevice = nullptr;
    decltype(&SDL_UnlockAudioDevice) unlockAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
    bool loaded = false;
    std::string failure;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const SdlApi& Sdl() {
    static SdlApi api;
    static std::once_flag once;
    std::call_once(once, [] {
        // Local: the library's names stay out of the program's own lookups.
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* error = dlerror();
            api.failure = std::string("SDL2 could not be loaded: ") + (error ? error : "?");
            return;
        }
        api.loaded = Resolve(library, "SDL_GetError", api.getError) &&
                     Resolve(library, "SDL_SetHint", api.setHint) &&
                     Resolve(library, "SDL_SetHintWithPriority", api.setHintWithPriority) &&
                     Resolve(library, "SDL_ResetHint", api.resetHint) &&
                     Resolve(library, "SDL_InitSubSystem", api.initSubSystem) &&
                     Resolve(library, "SDL_QuitSubSystem", api.quitSubSystem) &&
                     Resolve(library, "SDL_OpenAudioDevice", api.openAudioDevice) &&
                     Resolve(library, "SDL_PauseAudioDevice", api.pauseAudioDevice) &&
                     Resolve(library, "SDL_LockAudioDevice", api.lockAudioDevice) &&
                     Resolve(library, "SDL_UnlockAudioDevice", api.unlockAudioDevice) &&
                     Resolve(library, "SDL_CloseAudioDevice", api.closeAudioDevice);
        if (!api.loaded) api.failure = "SDL2 lacks an audio function this program uses";
    });
    return api;
}

}  // namespace

extern "C" {

const char* SDL_GetError(void) {
    const SdlApi& api = Sdl();
    return api.loaded ? api.getError() : api.failure.c_str();
}

SDL_bool SDL_SetHint(const char* name, const char* value) {
    const SdlApi& api = Sdl();
    return api.loaded ? api.setHint(name, value) : SDL_FALSE;
}

SDL_bool SDL_SetHintWithPriority(const char* name, const char* value, SDL_HintPriority priority) {
    const SdlApi& api = Sdl();
    return api.loaded ? api.setHintWithPriority(name, value, priority) : SDL_FALSE;
}

SDL_bool SDL_ResetHint(const char* name) {
    const SdlApi& api = Sdl();
    return api.loaded ? api.resetHint(name) : SDL_FALSE;
}

int SDL_InitSubSystem(Uint32 flags) {
    const SdlApi& api = Sdl();
    return api.loaded ? api.initSubSystem(flags) : -1;
}

void SDL_QuitSubSystem(Uint32 flags) {
    const SdlApi& api = Sdl();
    if (api.loaded) api.quitSubSystem(flags);
}

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                      const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                      int allowed_changes) {
    const SdlApi& api = Sdl();
    return api.loaded ? api.openAudioDevice(device, iscapture, desired, obtained, allowed_changes)
                      : 0;
}

void SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on) {
    const SdlApi& api = Sdl();
    if (api.loaded) api.pauseAudioDevice(dev, pause_on);
}

void SDL_LockAudioDevice(SDL_AudioDeviceID dev) {
    const SdlApi& api = Sdl();
    if (api.loaded) api.lockAudioDevice(dev);
}

void SDL_UnlockAudioDevice(SDL_AudioDeviceID dev) {
    const SdlApi& api = Sdl();
    if (api.loaded) api.unlockAudioDevice(dev);
}

void SDL_CloseAudioDevice(SDL_AudioDeviceID dev) {
    const SdlApi& api = Sdl();
    if (api.loaded) api.closeAudioDevice(dev);
}

}  // extern "C"
