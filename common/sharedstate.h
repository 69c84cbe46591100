#pragma once

// Process-wide state shared by the windows, held in one object that the windows are given.

#include <cstdint>

#include "common/localtext.h"

namespace tavimo {

struct Settings {
    LocalText lyricsFolder;           // as saved, normally ending in "/"; empty until set
    std::int32_t lyricColor = 0;      // 0x00BBGGRR
    std::int32_t highlightColor = 0;  // 0x00BBGGRR; LoadSettings sets 0xFFFFFF without a file
};

struct DockState {
    bool lyricsDocked = false;
    std::int32_t dockOffsetX = 0;
    std::int32_t dockOffsetY = 0;
};

}  // namespace tavimo
