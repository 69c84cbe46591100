#pragma once

// Process-wide state shared by the windows, held in one object that the windows are given.

#include <cstdint>

#include "common/localtext.h"

namespace tavimo {

struct Settings {
    LocalText lyricsFolder;           // with a trailing "/" once loaded, empty when none
    std::int32_t lyricColor = 0;      // 0x00BBGGRR
    std::int32_t highlightColor = 0;  // 0x00BBGGRR; the settings file sets 0xFFFFFF by default
};

struct DockState {
    bool lyricsDocked = false;
    std::int32_t dockOffsetX = 0;
    std::int32_t dockOffsetY = 0;
};

}  // namespace tavimo
