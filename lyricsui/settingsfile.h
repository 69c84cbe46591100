#pragma once

// The settings file: the lyrics folder and the two lyric colours as one local text, the three
// fields joined by "*+*", colours in decimal, no line break. The text is parsed and built here
// without touching the disk; LoadSettings and SaveSettings are the thin file edge.

#include <cstdint>
#include <string_view>

#include "common/localtext.h"
#include "common/sharedstate.h"

namespace tavimo {

inline constexpr std::string_view kSettingsSeparator = "*+*";
inline constexpr std::int32_t kDefaultLyricColor = 0;             // black
inline constexpr std::int32_t kDefaultHighlightColor = 0xFFFFFF;  // white

// Applies the bytes of a settings file: with exactly three pieces the folder becomes the first
// unchanged and the colours are read from the others (no number reads as 0); with any other
// number of pieces the colours return to their defaults and the folder is left as it was.
void ReadSettingsText(std::string_view bytes, Settings& settings);

// The file text: folder "*+*" lyric colour "*+*" highlight colour.
LocalText MakeSettingsText(const Settings& settings);

// A missing, unreadable or implausibly large file counts as no file: default colours, folder
// unchanged. An existing file that cannot be read sets `rejected` when given.
void LoadSettings(Settings& settings, const LocalText& path, bool* rejected = nullptr);

// Replaces the file whole (atomically). With `setAsideFirst` set (the file could not be read),
// the old file is first renamed aside and the flag cleared. False when it could not be written;
// the caller keeps the values either way.
bool SaveSettings(const Settings& settings, const LocalText& path, bool* setAsideFirst = nullptr);

}  // namespace tavimo
