#pragma once

#include <QObject>
#include <functional>
#include <random>

#include "app/playbackcontrol.h"

namespace tavimo {

// The half-second tick while a song plays: the caption scroll, the progress bar and elapsed
// time, the end of the song and the play modes. UI thread only.
class PlaybackTimer : public QObject {
    Q_OBJECT
public:
    enum Mode { kRepeatOne = 0, kRepeatList = 1, kInOrder = 2, kRandom = 3 };

    PlaybackTimer(AppState& state, MainWindow& window, MediaPlayer& media,
                  PlaybackControl& playback);

    // Called at the end of a song, before the play mode decides (stops the lyrics timer).
    void SetSongEndedHandler(std::function<void()> handler) { songEnded_ = std::move(handler); }

    void OnTick();
    void HandleSongEnd();
    // Stops the song and rewinds it, as its end does but with no play mode applied after it;
    // the play button then starts the selected song again.
    void StopSong();
    // A mode item was chosen: its check mark flips and the others are cleared.
    void OnModeSelected(int mode);

    // The caption moved on by its first character (one, two or four bytes).
    static LocalText ScrollCaption(const LocalText& caption);

private:
    // The song is over: the button, the timer, the caption and the lyrics stop.
    void EndSong();

    AppState& state_;
    MainWindow& window_;
    MediaPlayer& media_;
    PlaybackControl& playback_;
    std::function<void()> songEnded_;
    std::mt19937 random_;
};

}  // namespace tavimo
