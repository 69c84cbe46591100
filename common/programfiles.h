#pragma once

// The program directory and the three program files kept in it.

#include <string>

#include "common/localtext.h"

namespace tavimo {

// Literal UTF-8 text (source files are UTF-8) as local text.
inline LocalText Local(std::string_view utf8) {
    return Utf8ToLocal(utf8);
}

// The directory the program keeps its files in, without a trailing "/": $TAVIMO_HOME when set
// (tests and portable use), else the executable's directory when it is writable and not the
// folder the player is installed to, else $XDG_CONFIG_HOME/tavimo (default ~/.config/tavimo),
// created on first use.
LocalText ResolveProgramDirectory();

// The running program's directory (UTF-8, without a trailing "/"), empty when unknown.
std::string ExecutableDirectory();

// What the choice depends on (UTF-8 paths; empty when unset).
struct ProgramDirectoryInputs {
    std::string tavimoHome;
    std::string exeDir;
    bool exeDirWritable = false;
    std::string installBinDir;
    std::string xdgConfigHome;
    std::string home;
};
std::string ChooseProgramDirectory(const ProgramDirectoryInputs& in);

struct ProgramFiles {
    LocalText dir;
    // A playlist or settings file that exists but failed to load: the first save sets it aside
    // (SetRejectedFileAside) before it replaces it. UI thread only.
    mutable bool playlistRejected = false;
    mutable bool settingsRejected = false;

    LocalText PlaylistFile() const;
    LocalText SettingsFile() const;
    LocalText SkinFile() const;
    // The user's nudge of the lyric times per song, and the choice of outlined lyric lines.
    LocalText LyricOffsetsFile() const;
    LocalText LyricOutlineFile() const;
};

}  // namespace tavimo
