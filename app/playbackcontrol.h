#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "app/appstate.h"
#include "app/mainwindow.h"
#include "common/dialogs.h"
#include "media/mediaplayer.h"

namespace tavimo {

// Starting songs and the transport controls: the play/pause, previous and next buttons, the
// list's double-click and Enter, the seek and volume bars. UI thread only.
class PlaybackControl : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 500;

    PlaybackControl(AppState& state, MainWindow& window, MediaPlayer& media, Dialogs& dialogs);

    // The only way a song is started; an index outside 1..count does nothing.
    void PlaySongAt(int index);

    // Called after every successful song start (the lyrics search hooks in here).
    void SetSongStartedHandler(std::function<void()> handler) { songStarted_ = std::move(handler); }
    // Called when a paused or sought song plays on (the lyrics view wakes up again).
    void SetPlayResumedHandler(std::function<void()> handler) { playResumed_ = std::move(handler); }

    // Whole seconds as mm:ss, minutes unbounded (6000 gives 100:00).
    static QString FormatTime(int seconds);

    // "Tavimo音乐播放器 - " + the song name + one blank.
    QString PlayingCaption() const;

    void OnPlayPause();
    void OnPrevious() { PlaySongAt(state_.playlist.CurrentIndex() - 1); }
    void OnNext() { PlaySongAt(state_.playlist.CurrentIndex() + 1); }
    // Double-click or Enter on the list: the selected row's song.
    void OnListActivated() { PlaySongAt(state_.playlist.SelectedRow() + 1); }
    void OnSeek(int seconds);
    void OnVolume(int volume) { media_.SetVolume(volume, volume); }

    // Moves the progress bar without seeking.
    void SetBarQuietly(int seconds);

private:
    AppState& state_;
    MainWindow& window_;
    MediaPlayer& media_;
    Dialogs& dialogs_;
    std::function<void()> songStarted_;
    std::function<void()> playResumed_;
};

}  // namespace tavimo
