/*
 * Converts settings to and from the file's single text line, and loads or saves that text through
 * the file helpers. ReadSettingsText and MakeSettingsText never touch the disk; LoadSettings and
 * SaveSettings wrap them with the file reads and writes.
 */
#include "lyricsui/settingsfile.h"

#include <string>
#include <vector>

#include "common/files.h"

namespace tavimo {

namespace {

// The real file is a few dozen bytes; anything this large is not ours.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

void SetDefaultColors(Settings& settings) {
    settings.lyricColor = kDefaultLyricColor;
    settings.highlightColor = kDefaultHighlightColor;
}

}  // namespace

void ReadSettingsText(std::string_view bytes, Settings& settings) {
    const std::vector<LocalText> pieces = SplitText(BytesToText(bytes), kSettingsSeparator);
    // Any count other than three leaves the folder as it was and resets only the colours.
    if (pieces.size() != 3) {
        SetDefaultColors(settings);
        return;
    }
    settings.lyricsFolder = pieces[0];
    settings.lyricColor = ReadInt32(pieces[1]);
    settings.highlightColor = ReadInt32(pieces[2]);
}

LocalText MakeSettingsText(const Settings& settings) {
    LocalText text = settings.lyricsFolder;
    text += kSettingsSeparator;
    text += std::to_string(settings.lyricColor);
    text += kSettingsSeparator;
    text += std::to_string(settings.highlightColor);
    return text;
}

void LoadSettings(Settings& settings, const LocalText& path, bool* rejected) {
    std::string bytes;
    if (!ReadWholeFile(path, kMaxSettingsBytes, bytes)) {
        // Only a file that exists sets the flag, so a missing file is never set aside on a later
        // save.
        if (rejected && PathExists(path)) *rejected = true;
        SetDefaultColors(settings);
        return;
    }
    ReadSettingsText(bytes, settings);
}

bool SaveSettings(const Settings& settings, const LocalText& path, bool* setAsideFirst) {
    if (setAsideFirst && *setAsideFirst) {
        // When the rename fails, nothing is written and the flag stays set, so a later save tries
        // again.
        if (!SetRejectedFileAside(path)) return false;
        *setAsideFirst = false;
    }
    return WriteFileAtomic(path, MakeSettingsText(settings));
}

}  // namespace tavimo
