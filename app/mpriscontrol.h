#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

#include "app/appstate.h"
#include "media/mediaplayer.h"

namespace tavimo {

class Player;

// What the desktop's media controls (MPRIS) see of the player and may do with it. Every action
// goes through the control a user would use: the transport buttons, the progress and volume
// bars, the mode menu. Times are microseconds, as the desktop counts them. UI thread only.
class MprisControl : public QObject {
    Q_OBJECT
public:
    MprisControl(AppState& state, Player& player, MediaPlayer& media);

    // "Playing", "Paused" or "Stopped".
    QString PlaybackStatus();
    // "Track" (单曲循环), "Playlist" (列表循环) or "None" (顺序播放, 随机播放 or no mode).
    QString LoopStatus() const;
    bool Shuffle() const;   // 随机播放
    double Volume() const;  // the volume bar, 0 to 1
    std::int64_t Position();
    std::int64_t Length();
    // The current song: its number in the list, 0 for none.
    int Track() const;
    QString Title() const;      // the list box row
    QString Url() const;        // file: URL of its bytes on disk
    QString LyricLine() const;  // the lyric line being shown, empty when none
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    bool CanPlay() const;
    bool CanPause();
    bool CanSeek();

    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    // Moves the progress bar by `offset` from the position; past the end it goes on to the next
    // song. False when nothing moved.
    bool Seek(std::int64_t offset);
    // Moves the progress bar to `position` of song `track`; false (nothing happens) for another
    // song or a position outside it.
    bool SetPosition(int track, std::int64_t position);
    void SetVolume(double volume);
    void SetLoopStatus(const QString& status);
    void SetShuffle(bool shuffle);
    void Raise();
    void Quit();

signals:
    // The user (or the desktop) moved the progress bar: the position jumped.
    void seeked();

private:
    void ChooseMode(int mode);
    void SeekToSecond(int second);

    AppState& state_;
    Player& player_;
    MediaPlayer& media_;
};

}  // namespace tavimo
