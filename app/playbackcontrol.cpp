/*
 * Turns the main window's transport widgets into calls on the media component and keeps the window
 * title, labels and bars in step. Every path that starts a song goes through PlaySongAt with a
 * one-based playlist index, while the list counts rows from zero. SetBarQuietly raises the shared
 * seekGuard flag, so moving the progress bar from code does not reach OnSeek as a user seek.
 */
#include "app/playbackcontrol.h"

#include <QKeyEvent>

#include "common/files.h"
#include "common/qt/qtext.h"

namespace tavimo {

namespace {

// Enter typed in the list box starts the selected song, as a double-click does.
class EnterKeyFilter : public QObject {
public:
    EnterKeyFilter(QObject* parent, std::function<void()> onEnter)
        : QObject(parent), onEnter_(std::move(onEnter)) {}

protected:
    // Returning true consumes Return and Enter, so the list does not also act on the key; other
    // events pass on unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onEnter_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onEnter_;
};

}  // namespace

PlaybackControl::PlaybackControl(AppState& state, MainWindow& window, MediaPlayer& media,
                                 Dialogs& dialogs)
    : QObject(&window), state_(state), window_(window), media_(media), dialogs_(dialogs) {
    connect(window.playPauseButton, &QPushButton::clicked, this, &PlaybackControl::OnPlayPause);
    connect(window.previousButton, &QPushButton::clicked, this, &PlaybackControl::OnPrevious);
    connect(window.nextButton, &QPushButton::clicked, this, &PlaybackControl::OnNext);
    connect(window.songList, &QListWidget::itemDoubleClicked, this,
            &PlaybackControl::OnListActivated);
    // The filter is parented to this object, which deletes it.
    window.songList->installEventFilter(new EnterKeyFilter(this, [this] { OnListActivated(); }));
    // A press on the list or on a transport button comes well before the double-click or the
    // click that starts a song: the sound output comes up meanwhile, not after it.
    const auto prepare = [this] { media_.PrepareOutput(); };
    connect(window.songList, &QListWidget::pressed, this, prepare);
    for (QPushButton* button : {window.playPauseButton, window.previousButton, window.nextButton})
        connect(button, &QPushButton::pressed, this, prepare);
    connect(window.progressBar, &QSlider::valueChanged, this, &PlaybackControl::OnSeek);
    connect(window.volumeBar, &QSlider::valueChanged, this, &PlaybackControl::OnVolume);
    // The component starts at the bar's volume, so that the first song is not heard at another
    // level until its start sets the volume again.
    OnVolume(window.volumeBar->value());
}

QString PlaybackControl::FormatTime(int seconds) {
    const auto twoDigits = [](int n) {
        return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
    };
    // 125 seconds gives 02:05. Minutes are not wrapped, so 6000 gives 100:00.
    return twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

QString PlaybackControl::PlayingCaption() const {
    return Ui("Tavimo音乐播放器 - ") + window_.songNameLabel->text() + QLatin1Char(' ');
}

void PlaybackControl::SetBarQuietly(int seconds) {
    // OnSeek returns early while the flag is set, so this value change is not taken as a seek.
    state_.seekGuard = true;
    window_.progressBar->setValue(seconds);
    state_.seekGuard = false;
}

void PlaybackControl::PlaySongAt(int index) {
    Playlist& list = state_.playlist;
    if (index < 1 || index > list.Count()) return;
    // The bar's volume is applied to the new song once it is open and playing.
    const int volume = window_.volumeBar->value();
    const LocalText path = list.SongPath(index);
    // A missing file shows a message and leaves the current song, the index and the window as they
    // were.
    if (!PathExists(path)) {
        dialogs_.Message(Local("歌曲文件已经不存在！"));
        return;
    }
    media_.Open(path);
    media_.Play(-1);
    window_.playbackTimer->start(kTickMs);
    media_.SetVolume(volume, volume);
    // The bar goes back to zero quietly, without seeking, before the new maximum is set.
    SetBarQuietly(0);
    list.SetCurrentIndex(index);
    // Index n is list row n - 1, so index 3 selects row 2.
    window_.songList->setCurrentRow(index - 1);
    window_.songNameLabel->setText(window_.songList->item(index - 1)->text());
    window_.playPauseButton->setText(Ui("暂停"));
    window_.setWindowTitle(PlayingCaption());
    const int length = media_.GetLength();
    // The length sets the bar's range in whole seconds, the same unit that OnSeek multiplies by
    // 1000 and that OnTick compares against.
    window_.progressBar->setMaximum(length);
    window_.totalTimeLabel->setText(FormatTime(length));
    // The start handler runs last, after the window already shows the new song.
    if (songStarted_) songStarted_();
}

void PlaybackControl::OnPlayPause() {
    switch (media_.GetState()) {
        case MediaPlayer::kPlaying:
            media_.Pause();
            window_.playbackTimer->stop();
            window_.setWindowTitle(PlayingCaption());
            window_.playPauseButton->setText(Ui("播放"));
            break;
        case MediaPlayer::kPaused:
            media_.Play(-1);
            window_.playbackTimer->start(kTickMs);
            window_.playPauseButton->setText(Ui("暂停"));
            if (playResumed_) playResumed_();
            break;
        default:  // nothing open, or stopped: the selected row's song from its start
            // A selected row r starts index r + 1, subject to the range check in PlaySongAt.
            PlaySongAt(state_.playlist.SelectedRow() + 1);
            break;
    }
}

void PlaybackControl::OnSeek(int seconds) {
    // A CurrentIndex of 0 or less means no song has been started, so bar moves are ignored then.
    if (state_.seekGuard || state_.playlist.CurrentIndex() <= 0) return;
    // A drag to 90 seconds plays from 90000 ms.
    media_.Play(seconds * 1000);
    window_.playbackTimer->start(kTickMs);
    window_.setWindowTitle(PlayingCaption());
    window_.playPauseButton->setText(Ui("暂停"));
    if (playResumed_) playResumed_();
}

}  // namespace tavimo
