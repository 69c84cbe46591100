// SDL is loaded when sound is first needed, not at every start of the program: with its
// dependencies (X11 extensions, Wayland, ALSA, PulseAudio and the codecs PulseAudio links) it is
// some thirty shared libraries, which would cost each start milliseconds of linking and megabytes
// of memory before the first song. The output's few SDL functions are defined here; each opens
// the library on its first call and forwards to it. Without the library, they fail the way SDL
// fails without a sound driver.
#include "media/sdlloader.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdlib>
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
    decltype(&SDL_GetAudioDeviceStatus) getAudioDeviceStatus = nullptr;
    bool loaded = false;
    // SDL's allocations come through Calloc below, which starts a device being opened.
    bool watchesOpens = false;
    std::string failure;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

SdlApi api;

// SDL opens every device paused, and its audio thread writes a whole period of silence (186 ms)
// if it runs before the unpause that follows SDL_OpenAudioDevice. The thread is started at the
// end of the open and won that race in about one open of five here. Before it starts, the device
// is already listed and the thread's record is allocated. So while a device is being opened, each
// of SDL's allocations looks for the new device and unpauses it: the thread's first request then
// goes to the callback. Opens are serialised by openMutex.
constexpr SDL_AudioDeviceID kMaxDeviceId = 16;
struct PendingOpen {
    bool listed[kMaxDeviceId + 1] = {};
    SDL_AudioDeviceID started = 0;
};
thread_local PendingOpen* pendingOpen = nullptr;
std::mutex openMutex;

void StartNewDevice(PendingOpen& open) {
    if (open.started != 0) return;
    for (SDL_AudioDeviceID id = 2; id <= kMaxDeviceId; ++id) {
        if (!open.listed[id] && api.getAudioDeviceStatus(id) == SDL_AUDIO_PAUSED) {
            api.pauseAudioDevice(id, 0);
            open.started = id;
            return;
        }
    }
}

void* Malloc(size_t size) { return std::malloc(size); }
void* Calloc(size_t count, size_t size) {
    if (pendingOpen) StartNewDevice(*pendingOpen);
    return std::calloc(count, size);
}
void* Realloc(void* memory, size_t size) { return std::realloc(memory, size); }
void Free(void* memory) { std::free(memory); }

void WatchOpens(void* library) {
    decltype(&SDL_GetNumAllocations) allocations = nullptr;
    decltype(&SDL_SetMemoryFunctions) setMemoryFunctions = nullptr;
    // Only before SDL's first allocation: memory from one allocator must not reach the other.
    api.watchesOpens = Resolve(library, "SDL_GetAudioDeviceStatus", api.getAudioDeviceStatus) &&
                       Resolve(library, "SDL_GetNumAllocations", allocations) &&
                       Resolve(library, "SDL_SetMemoryFunctions", setMemoryFunctions) &&
                       allocations() == 0 &&
                       setMemoryFunctions(&Malloc, &Calloc, &Realloc, &Free) == 0;
}

const SdlApi& Sdl() {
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
        if (api.loaded) WatchOpens(library);
    });
    return api;
}

}  // namespace

namespace tavimo {

SDL_AudioDeviceID OpenStartedAudioDevice(const SDL_AudioSpec* desired, SDL_AudioSpec* obtained) {
    const SdlApi& sdl = Sdl();
    if (!sdl.loaded) return 0;
    std::lock_guard<std::mutex> lock(openMutex);
    PendingOpen open;
    if (sdl.watchesOpens) {
        for (SDL_AudioDeviceID id = 2; id <= kMaxDeviceId; ++id)
            open.listed[id] = sdl.getAudioDeviceStatus(id) != SDL_AUDIO_STOPPED;
        pendingOpen = &open;
    }
    const SDL_AudioDeviceID device = sdl.openAudioDevice(nullptr, 0, desired, obtained, 0);
    pendingOpen = nullptr;
    // Started during the open, or (another build of SDL) not: then as usual.
    if (device != 0 && open.started != device) sdl.pauseAudioDevice(device, 0);
    return device;
}

}  // namespace tavimo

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
    if (!api.loaded) return;
    // Not while an open looks through the devices.
    std::lock_guard<std::mutex> lock(openMutex);
    api.closeAudioDevice(dev);
}

}  // extern "C"
