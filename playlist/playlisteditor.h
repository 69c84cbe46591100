#pragma once

// Adding songs (file dialog, folder search, a dropped or command-line file) and removing them
// (the selected song, or all after asking). Every change is saved right away. UI thread only.

#include <functional>

#include "common/dialogs.h"
#include "common/localtext.h"
#include "common/programfiles.h"
#include "media/mediaplayer.h"
#include "playlist/playlist.h"

namespace tavimo {

class PlaylistEditor {
public:
    // `playSongAt` starts song n (1-based) and makes it current and selected. Every change is
    // saved to the playlist file of `files`, looked up at each save.
    PlaylistEditor(Playlist& list, MediaPlayer& media, Dialogs& dialogs, const ProgramFiles& files,
                   std::function<void(int)> playSongAt);

    // Files chosen in a multi-select dialog. Saves and selects the last row even when the
    // dialog was cancelled.
    void AddFiles();
    // Every non-folder entry of one chosen folder whose name ends in ".mp3" in any letter case,
    // hidden ones included, in the folder order (names upper-cased, then their bytes).
    void AddFolder();
    // Adds, saves and plays a path whose last three bytes are exactly "mp3" or "MP3"; anything
    // else is ignored silently.
    void AddDroppedFile(const LocalText& path);
    // Whether a dropped file or command-line argument is taken as a song.
    static bool AcceptsDroppedFile(const LocalText& path);
    // Each path offered as a dropped file, in order, the list saved once after the batch; the
    // last accepted one is started.
    void AddDroppedFiles(const std::vector<LocalText>& paths);
    // Command-line arguments: each offered as a dropped file, the list saved once after the
    // batch, then the last song of the list started when there was at least one argument,
    // accepted or not.
    void AddCommandLineFiles(const std::vector<LocalText>& args);

    void RemoveSelectedSong();
    void RemoveAllSongs();
    // Called after a removal stopped the playing song (its position went back to 0).
    void SetSongStoppedHandler(std::function<void()> handler) { songStopped_ = std::move(handler); }

    void Save() const;

private:
    // Appends the paths a drop accepts and saves once; the number appended.
    int AppendDroppedSongs(const std::vector<LocalText>& paths);

    Playlist& list_;
    MediaPlayer& media_;
    Dialogs& dialogs_;
    const ProgramFiles& files_;
    std::function<void(int)> playSongAt_;
    std::function<void()> songStopped_;
};

// The names of the entries of `folder` that AddFolder takes, sorted; nothing when the folder
// cannot be searched.
std::vector<LocalText> FindMp3Files(const LocalText& folder);

}  // namespace tavimo
