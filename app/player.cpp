#include "app/player.h"

#include <algorithm>

#include "common/filenames.h"
#include "common/files.h"
#include "common/qt/qtext.h"
#include "lyricsui/settingsfile.h"
#include "lyricsui/settingswindow.h"
#include "media/decoder.h"
#include "playlist/playlistfile.h"
#include "skin/skinpicture.h"

namespace tavimo {

namespace {

// Whether the path ends in "mp3" in any case: the songs played without the decoding helper.
bool EndsWithMp3(const LocalText& path) {
    if (path.size() < 3) return false;
    const std::string tail = path.substr(path.size() - 3);
    return (tail[0] | 0x20) == 'm' && (tail[1] | 0x20) == 'p' && tail[2] == '3';
}

}  // namespace

namespace {

constexpr long kStaleTemporaryFileSeconds = 5 * 60;

}  // namespace

Player::Player(AppState& state, MediaPlayer& media, Dialogs& dialogs)
    : state_(state),
      media_(media),
      dialogs_(dialogs),
      main_(std::make_unique<MainWindow>(state)),
      playback_(new PlaybackControl(state, *main_, media, dialogs)),
      timer_(new PlaybackTimer(state, *main_, media, *playback_)),
      chrome_(new WindowChrome(*main_, media)),
      lyrics_(new LyricsController(
          {*main_, state.playlist, state.settings, state.dock, state.lyrics, media, dialogs})),
      skin_(new SkinChooser(
          *main_, [this]() -> SkinnedWindow* { return lyrics_->Window(); }, dialogs, state.files)),
      editor_(
          std::make_unique<PlaylistEditor>(state.playlist, media, dialogs, state.files,
                                           [this](int index) { playback_->PlaySongAt(index); })) {
    playback_->SetSongStartedHandler([this] { lyrics_->StartSearch(); });
    playback_->SetPlayResumedHandler([this] { lyrics_->ResumeView(); });
    timer_->SetSongEndedHandler([this] { lyrics_->StopViewTimer(); });
    // A removal that stops the song takes its lyrics back to the start now, not at the view's
    // next idle tick.
    editor_->SetSongStoppedHandler([this] { lyrics_->ResumeView(); });
    QObject::connect(main_->lyricsLabel, &TransparentLabel::pressed, lyrics_,
                     &LyricsController::Toggle);
    QObject::connect(main_->skinLabel, &TransparentLabel::pressed, skin_, &SkinChooser::ChooseSkin);
    lyrics_->SetPlaylistSaver([this] { editor_->Save(); });
    QObject::connect(main_->addFilesAction, &QAction::triggered, main_.get(),
                     [this] { editor_->AddFiles(); });
    QObject::connect(main_->addFolderAction, &QAction::triggered, main_.get(),
                     [this] { editor_->AddFolder(); });
    QObject::connect(main_->removeSelectedAction, &QAction::triggered, main_.get(),
                     [this] { editor_->RemoveSelectedSong(); });
    QObject::connect(main_->removeAllAction, &QAction::triggered, main_.get(),
                     [this] { editor_->RemoveAllSongs(); });
    QObject::connect(main_.get(), &MainWindow::filesDropped, main_.get(),
                     [this](const QList<QByteArray>& paths) {
                         std::vector<LocalText> local;
                         for (const QByteArray& path : paths)
                             local.push_back(FsToLocal(path.toStdString()));
                         editor_->AddDroppedFiles(local);
                     });
    lyrics_->SetSettingsOpener([this](QWidget* owner) {
        SettingsWindow window(state_.settings, state_.files, dialogs_, owner);
        return window.exec() == QDialog::Accepted;
    });
}

Player::~Player() = default;

void Player::Start(const std::vector<LocalText>& args) {
    MainWindow& main = *main_;
    main.Centre();

    // Files dropped anywhere on the main window reach its drop handler.
    main.setAcceptDrops(true);

    // The default skin, when one was kept; a file that holds no picture shows the plain colour.
    if (const LocalText skin = state_.files.SkinFile(); PathExists(skin)) {
        main.SetBackground(LoadSkinPicture(skin));
    }

    // What a save killed halfway left behind; a save running now is seconds old at most.
    for (const LocalText& file :
         {state_.files.PlaylistFile(), state_.files.SettingsFile(), state_.files.SkinFile(),
          state_.files.LyricOffsetsFile(), state_.files.LyricOutlineFile()})
        RemoveStaleTemporaryFiles(file, kStaleTemporaryFileSeconds);

    LoadSettings(state_.settings, state_.files.SettingsFile(), &state_.files.settingsRejected);
    LoadPlaylist(state_.playlist, dialogs_, state_.files.PlaylistFile(),
                 &state_.files.playlistRejected);
    lyrics_->LoadPreferences(state_.files);
    // FFmpeg's libraries load in the decoding helper, which would hold the first Open of a WAV or
    // WMA song for tens of milliseconds: with such a song in the list it starts now, aside.
    if (std::any_of(state_.playlist.SongPaths().begin(), state_.playlist.SongPaths().end(),
                    [](const LocalText& path) { return !EndsWithMp3(path); }))
        PrepareDecodingHelper();

    main.show();
    // The lyrics window beside the main window, docked; it is placed after the main window is
    // shown so that it stacks above its owner.
    lyrics_->Open();
    state_.dock.lyricsDocked = true;

    editor_->AddCommandLineFiles(args);
}

}  // namespace tavimo
