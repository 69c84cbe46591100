#pragma once

// What a lyrics controller works on, with a fake media component and scripted dialogs: a test
// fixture derives from this and builds its controller over Parts().

#include "lyricsui/lyricscontroller.h"
#include "tests/support/fakemediaplayer.h"
#include "tests/support/scripteddialogs.h"

namespace tavimo {

struct LyricsTestParts {
    LyricsController::Parts Parts() {
        return {main, playlist, settings, dock, store, media, dialogs};
    }

    SkinnedWindow main{297, 391};
    Playlist playlist;
    Settings settings;
    DockState dock;
    LyricStore store;
    FakeMediaPlayer media;
    ScriptedDialogs dialogs;
};

}  // namespace tavimo
