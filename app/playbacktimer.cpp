/*
 * Drives playback between user actions. Each tick of the window's playback timer scrolls the
 * title, moves the progress bar and the time label, and checks for the end of the song. At the end
 * it stops the timer, then applies whichever of the four play modes is checked. The next song
 * starts through PlaybackControl::PlaySongAt, which restarts the timer.
 */
#include "app/playbacktimer.h"

#include <chrono>

#include "common/qt/qtext.h"

namespace tavimo {

PlaybackTimer::PlaybackTimer(AppState& state, MainWindow& window, MediaPlayer& media,
                             PlaybackControl& playback)
    : QObject(&window),
      state_(state),
      window_(window),
      media_(media),
      playback_(playback),
      random_(static_cast<std::mt19937::result_type>(
          std::chrono::system_clock::now().time_since_epoch().count())) {
    connect(window.playbackTimer, &QTimer::timeout, this, &PlaybackTimer::OnTick);
    for (int mode = 0; mode < 4; ++mode) {
        connect(window.modeActions[mode], &QAction::triggered, this,
                [this, mode] { OnModeSelected(mode); });
    }
}

LocalText PlaybackTimer::ScrollCaption(const LocalText& caption) {
    if (caption.empty()) return caption;
    const std::size_t first = CharLength(caption, 0);
    // The first character moves to the end, however many bytes CharLength counts for it; "abc"
    // becomes "bca".
    return caption.substr(first) + caption.substr(0, first);
}

void PlaybackTimer::OnTick() {
    window_.setWindowTitle(ToQString(ScrollCaption(FromQString(window_.windowTitle()))));

    const std::int32_t position = media_.GetPosition();
    // A negative position counts as 0 seconds, and 2500 ms gives 2.
    const int s = position < 0 ? 0 : position / 1000;
    QSlider* bar = window_.progressBar;
    // The song has ended once the whole seconds reach its length and the component has played
    // the file out; ending at the whole second alone would cut up to a second off every song.
    if (s >= bar->maximum() && (bar->maximum() == 0 || media_.GetState() != MediaPlayer::kPlaying))
        HandleSongEnd();
    // Only a change of whole second touches the bar, through SetBarQuietly, so no seek follows.
    if (s != bar->value()) {
        playback_.SetBarQuietly(s);
        window_.timeLabel->setText(PlaybackControl::FormatTime(s));
    }
}

void PlaybackTimer::EndSong() {
    window_.playPauseButton->setText(Ui("播放"));
    window_.playbackTimer->stop();
    window_.setWindowTitle(Ui("Tavimo音乐播放器"));
    if (songEnded_) songEnded_();
}

void PlaybackTimer::StopSong() {
    media_.Stop();
    EndSong();
    playback_.SetBarQuietly(0);
    window_.timeLabel->setText(PlaybackControl::FormatTime(0));
}

void PlaybackTimer::HandleSongEnd() {
    EndSong();

    Playlist& list = state_.playlist;
    const int n = list.Count();
    const int current = list.CurrentIndex();
    if (window_.modeActions[kRepeatOne]->isChecked()) {
        if (current >= 1 && current <= n) playback_.PlaySongAt(current);
    } else if (window_.modeActions[kRepeatList]->isChecked()) {
        // At the last song the index wraps, so with 5 songs, song 5 is followed by song 1.
        if (current >= n) list.SetCurrentIndex(0);
        playback_.PlaySongAt(list.CurrentIndex() + 1);
    } else if (window_.modeActions[kInOrder]->isChecked()) {
        // In order, playback stops after the last song.
        if (current < n) playback_.PlaySongAt(current + 1);
    } else if (window_.modeActions[kRandom]->isChecked()) {
        // The pick is uniform from 1 to n and may repeat the song that just ended.
        if (n >= 1) playback_.PlaySongAt(std::uniform_int_distribution<int>(1, n)(random_));
    }
}

void PlaybackTimer::OnModeSelected(int mode) {
    // The chosen item's check mark has already flipped (checkable actions toggle themselves).
    for (int other = 0; other < 4; ++other) {
        // Only the other items are cleared and the chosen item keeps its toggled state. Unchecking
        // the checked item therefore leaves no mode set, and HandleSongEnd then starts nothing.
        if (other != mode) window_.modeActions[other]->setChecked(false);
    }
}

}  // namespace tavimo
