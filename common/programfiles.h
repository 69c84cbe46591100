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
// (tests and portable use), else the executable's directory when the program is not installed
// and the directory is writable, else $XDG_CONFIG_HOME/tavimo (default ~/.config/tavimo),
// created on first use.
LocalText ResolveProgramDirectory();

// The running program's directory (file-system bytes, without a trailing "/"), empty when
// unknown.
std::string ExecutableDirectory();

// Whether the running program is an installed one: `cmake --install` puts a marker file under
// share/tavimo/ of the prefix, found here relative to the executable, whatever the prefix.
// A program in the build tree (or a copy of it elsewhere) has none.
bool IsInstalledProgram();

// What the choice depends on (file-system paths; empty when unset).
struct ProgramDirectoryInputs {
    std::string tavimoHome;
    std::string exeDir;
    bool exeDirWritable = false;
    bool installed = false;
    std::string xdgConfigHome;
    std::string home;
};
std::string ChooseProgramDirectory(const ProgramDirectoryInputs& in);

// A part installed with the program (the decoding helper, the user interface): an installed
// program uses only the one installed for it at `installedPath`; a program that is not installed
// uses `besidePath` when that exists, else the part it was built with.
std::string ChoosePartPath(bool installed, const std::string& installedPath,
                           const std::string& besidePath, bool besideExists,
                           const std::string& builtPath);

// The decoding helper to run: an installed program runs only the helper beside it; a program
// that is not installed runs the one beside it when there is one, else the one it was built with.
std::string ChooseHelperPath(bool installed, const std::string& exeDir, bool besideExists,
                             const std::string& builtPath);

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
