/*
 * Answers the desktop's media controls by reading the main window's widgets, the playlist and the
 * media player, and acts through the same widgets and playback objects a user's click would reach.
 * A track is the playlist's 1-based current index, with 0 meaning none. Seeks set the progress
 * bar, whose change emits seeked unless the program itself is moving it. Mode changes trigger the
 * mode menu's actions, so the menu's own handlers apply them.
 */
#include "app/mpriscontrol.h"

#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "app/player.h"
#include "common/filenames.h"

namespace tavimo {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;

}  // namespace

MprisControl::MprisControl(AppState& state, Player& player, MediaPlayer& media)
    : QObject(&player.Main()), state_(state), player_(player), media_(media) {
    // A move of the progress bar by the user: the playback control has sought already.
    connect(player.Main().progressBar, &QSlider::valueChanged, this, [this] {
        // Emits only when seekGuard is clear and there is a current song (index above 0).
        if (!state_.seekGuard && state_.playlist.CurrentIndex() > 0) emit seeked();
    });
}

QString MprisControl::PlaybackStatus() {
    switch (media_.GetState()) {
        case MediaPlayer::kPlaying:
            return QStringLiteral("Playing");
        case MediaPlayer::kPaused:
            return QStringLiteral("Paused");
        default:
            return QStringLiteral("Stopped");
    }
}

QString MprisControl::LoopStatus() const {
    QAction* const* modes = player_.Main().modeActions;
    if (modes[PlaybackTimer::kRepeatOne]->isChecked()) return QStringLiteral("Track");
    if (modes[PlaybackTimer::kRepeatList]->isChecked()) return QStringLiteral("Playlist");
    return QStringLiteral("None");
}

bool MprisControl::Shuffle() const {
    return player_.Main().modeActions[PlaybackTimer::kRandom]->isChecked();
}

double MprisControl::Volume() const {
    return player_.Main().volumeBar->value() / 100.0;
}

// Position treats GetPosition as milliseconds and clamps negatives to 0, so 2500 gives 2,500,000
// µs. Length treats GetLength as seconds, so 180 gives 180,000,000 µs.
std::int64_t MprisControl::Position() {
    if (Track() == 0) return 0;
    return std::max<std::int64_t>(0, media_.GetPosition()) * 1000;
}

std::int64_t MprisControl::Length() {
    return Track() == 0 ? 0 : std::int64_t{media_.GetLength()} * kMicrosPerSecond;
}

int MprisControl::Track() const {
    const int current = state_.playlist.CurrentIndex();
    // An index outside 1 to Count, such as one left after rows were removed, counts as no track.
    return current >= 1 && current <= state_.playlist.Count() ? current : 0;
}

QString MprisControl::Title() const {
    const int track = Track();
    if (track == 0) return {};
    // The list box counts rows from 0, so track 1 is row 0.
    const QListWidgetItem* row = player_.Main().songList->item(track - 1);
    return row ? row->text() : QString();
}

QString MprisControl::Url() const {
    const int track = Track();
    if (track == 0) return {};
    // The name's own bytes, percent-encoded where they are not plain ASCII.
    const std::string bytes = LocalToFs(state_.playlist.SongPath(track));
    return QStringLiteral("file://") +
           QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                   .toPercentEncoding("/"));
}

QString MprisControl::LyricLine() const {
    const LyricsWindow* window = player_.Lyrics().Window();
    // Empty when there is no lyrics window or LastShownLine is not positive.
    if (!window || player_.Lyrics().View().LastShownLine() <= 0) return {};
    return window->lines[5]->text().trimmed();
}

bool MprisControl::CanGoNext() const {
    // True while the index is below Count, including index 0 with a non-empty list. For example, 0
    // of 3 gives true and 3 of 3 gives false.
    return state_.playlist.CurrentIndex() < state_.playlist.Count();
}

bool MprisControl::CanGoPrevious() const {
    // Needs index 2 or more with the previous song still in the list; index 5 after the list
    // shrank to 3 gives false.
    return state_.playlist.CurrentIndex() > 1 &&
           state_.playlist.CurrentIndex() - 1 <= state_.playlist.Count();
}

bool MprisControl::CanPlay() const {
    return state_.playlist.Count() > 0;
}

bool MprisControl::CanPause() {
    return media_.GetState() == MediaPlayer::kPlaying || media_.GetState() == MediaPlayer::kPaused;
}

bool MprisControl::CanSeek() {
    return Track() != 0 && media_.GetLength() > 0;
}

void MprisControl::Play() {
    // Play and Pause toggle through OnPlayPause only when the state differs, so a repeated call
    // does nothing.
    if (media_.GetState() != MediaPlayer::kPlaying) player_.Playback().OnPlayPause();
}

void MprisControl::Pause() {
    if (media_.GetState() == MediaPlayer::kPlaying) player_.Playback().OnPlayPause();
}

void MprisControl::PlayPause() {
    player_.Playback().OnPlayPause();
}

void MprisControl::Stop() {
    if (Track() != 0) player_.Timer().StopSong();
}

void MprisControl::Next() {
    player_.Playback().OnNext();
}

void MprisControl::Previous() {
    player_.Playback().OnPrevious();
}

void MprisControl::SeekToSecond(int second) {
    // As a drag of the bar does: the bar moves, and its change seeks.
    QSlider* bar = player_.Main().progressBar;
    // If the bar already shows this second, setValue would emit no change, so it seeks and emits
    // seeked directly.
    if (bar->value() != second) {
        bar->setValue(second);
    } else {
        player_.Playback().OnSeek(second);
        emit seeked();
    }
}

bool MprisControl::Seek(std::int64_t offset) {
    if (!CanSeek()) return false;
    // A negative offset stops at 0, and a target past Length goes on to the next song. At 170 s of
    // 180, +20 s gives 190,000,000 > 180,000,000, so it calls Next. Seconds are truncated, so 12.9
    // s seeks to 12.
    const std::int64_t target = std::max<std::int64_t>(0, Position() + offset);
    if (target > Length()) {
        Next();
        return true;
    }
    SeekToSecond(static_cast<int>(target / kMicrosPerSecond));
    return true;
}

bool MprisControl::SetPosition(int track, std::int64_t position) {
    // The position may equal Length exactly; both ends of 0 to Length are allowed.
    if (!CanSeek() || track != Track() || position < 0 || position > Length()) return false;
    SeekToSecond(static_cast<int>(position / kMicrosPerSecond));
    return true;
}

void MprisControl::SetVolume(double volume) {
    // The value is clamped to 0–1 and rounded: 0.456 gives 46, and 1.7 gives 100.
    player_.Main().volumeBar->setValue(
        static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
}

void MprisControl::ChooseMode(int mode) {
    // The menu item flips its check mark when chosen: choose it only when it is not checked.
    QAction* action = player_.Main().modeActions[mode];
    if (!action->isChecked()) action->trigger();
}

void MprisControl::SetLoopStatus(const QString& status) {
    if (status == QLatin1String("Track")) {
        ChooseMode(PlaybackTimer::kRepeatOne);
    } else if (status == QLatin1String("Playlist")) {
        ChooseMode(PlaybackTimer::kRepeatList);
    } else if (status == QLatin1String("None") && !Shuffle()) {
        ChooseMode(PlaybackTimer::kInOrder);
    }
}

void MprisControl::SetShuffle(bool shuffle) {
    if (shuffle) {
        ChooseMode(PlaybackTimer::kRandom);
    } else if (Shuffle()) {
        // Turning shuffle off picks in-order play; when shuffle is already off, nothing changes.
        ChooseMode(PlaybackTimer::kInOrder);
    }
}

void MprisControl::Raise() {
    MainWindow& main = player_.Main();
    main.showNormal();
    main.raise();
    main.activateWindow();
}

void MprisControl::Quit() {
    // After the call's reply has gone out, from the event loop as a click would come.
    QTimer::singleShot(0, &player_.Chrome(), &WindowChrome::Close);
}

}  // namespace tavimo
