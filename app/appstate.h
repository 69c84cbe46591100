#pragma once

// The program's process-wide state, in one object that the windows are given, so that a test
// can make a fresh one.

#include "common/programfiles.h"
#include "common/sharedstate.h"
#include "lyrics/lyrictables.h"
#include "playlist/playlist.h"

namespace tavimo {

// The volume bar's value when the player starts; a song started early plays at it too.
inline constexpr int kStartVolume = 30;

struct AppState {
    ProgramFiles files;
    Playlist playlist;
    Settings settings;
    DockState dock;
    LyricStore lyrics;
    // Set only while the program itself moves the progress bar, so that the move does not seek.
    bool seekGuard = false;
};

}  // namespace tavimo
