#pragma once

#include <SDL2/SDL.h>

namespace tavimo {

// Opens the default output device for exactly `desired` (no changes allowed) and starts it, so
// that the device's first request already goes to the callback: the callback may run before this
// returns. 0 on failure, with SDL_GetError() telling why.
SDL_AudioDeviceID OpenStartedAudioDevice(const SDL_AudioSpec* desired, SDL_AudioSpec* obtained);

}  // namespace tavimo
