#pragma once

#include <memory>
#include <vector>

#include "app/appstate.h"
#include "app/mainwindow.h"
#include "app/playbackcontrol.h"
#include "app/playbacktimer.h"
#include "app/windowchrome.h"
#include "common/dialogs.h"
#include "lyricsui/lyricscontroller.h"
#include "media/mediaplayer.h"
#include "playlist/playlisteditor.h"
#include "skin/skinchooser.h"

namespace tavimo {

// The player: its state, components and windows, wired together. Tests make one with a fake
// media component, scripted dialogs and a temporary program directory.
class Player {
public:
    Player(AppState& state, MediaPlayer& media, Dialogs& dialogs);
    ~Player();

    // Shows the main window centred and runs its start-up steps in order; `args` are the
    // command-line arguments as local text.
    void Start(const std::vector<LocalText>& args);

    MainWindow& Main() { return *main_; }
    PlaybackControl& Playback() { return *playback_; }
    PlaybackTimer& Timer() { return *timer_; }
    WindowChrome& Chrome() { return *chrome_; }
    LyricsController& Lyrics() { return *lyrics_; }
    SkinChooser& Skin() { return *skin_; }
    PlaylistEditor& Editor() { return *editor_; }

private:
    AppState& state_;
    MediaPlayer& media_;
    Dialogs& dialogs_;
    std::unique_ptr<MainWindow> main_;
    // Owned by the main window (QObject children).
    PlaybackControl* playback_;
    PlaybackTimer* timer_;
    WindowChrome* chrome_;
    LyricsController* lyrics_;
    SkinChooser* skin_;
    std::unique_ptr<PlaylistEditor> editor_;
};

}  // namespace tavimo
