#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "common/dialogs.h"
#include "common/programfiles.h"
#include "common/qt/skinnedwindow.h"
#include "common/sharedstate.h"
#include "lyrics/lyrictables.h"
#include "lyricsui/lyricoffsets.h"
#include "lyricsui/lyricssearch.h"
#include "lyricsui/lyricsview.h"
#include "lyricsui/lyricswindow.h"
#include "media/mediaplayer.h"
#include "playlist/playlist.h"

namespace tavimo {

// Everything around the lyrics window: opening, closing and docking it, the lyrics search of
// each song and its outcome in the window, the association of a lyric file, the 10 ms view.
// UI thread only (the search does its file work on a thread of its own).
class LyricsController : public QObject {
    Q_OBJECT
public:
    // The view's first tick after lyrics appear or playing resumes; later ticks come when the
    // next line is due, at least every kViewIdleTickMs. Every jump of the position the player
    // knows of (a seek, a resume, a song stopped by its removal) calls ResumeView, so the cap
    // is only a safety net and each extra wake-up costs CPU all song long.
    static constexpr int kViewTickMs = 10;
    static constexpr int kViewIdleTickMs = 1000;
    static constexpr int kWordFillTickMs = 125;
    static constexpr std::int32_t kNudgeStepMs = 500;

    struct Parts {
        SkinnedWindow& main;
        Playlist& playlist;
        Settings& settings;
        DockState& dock;
        LyricStore& lyrics;
        MediaPlayer& media;
        Dialogs& dialogs;
    };

    explicit LyricsController(Parts parts);
    ~LyricsController() override;

    // Saves the playlist after an association changed a link.
    void SetPlaylistSaver(std::function<void()> save) { savePlaylist_ = std::move(save); }
    // Opens the settings window over the lyrics window; true when new settings were saved.
    void SetSettingsOpener(std::function<bool(QWidget*)> open) { openSettings_ = std::move(open); }

    // Reads the user's lyric nudges and the outline choice from the program directory; later
    // changes are saved there.
    void LoadPreferences(const ProgramFiles& files);

    // Creates the window 5 pixels right of the main window, top edges level.
    void Open();
    // Closes an open window, opens a closed one.
    void Toggle();
    LyricsWindow* Window() const { return window_; }

    // A song started: search its lyrics.
    void StartSearch();
    // A song ended: the view stops following the position.
    void StopViewTimer();
    // A paused song plays on, or the position jumped: the view follows the position again at
    // once if it shows lyrics.
    void ResumeView();
    // Manual association of a lyric file with the current song.
    void Associate();
    void ShowAbout();
    // Moves the current song's lyrics by deltaMs (positive: earlier) and keeps the nudge.
    void NudgeLyrics(std::int32_t deltaMs);
    void ResetNudge();
    // Outlined lyric lines on or off, kept in the program directory.
    void SetOutline(bool outline);
    const LyricOffsets& Offsets() const { return offsets_; }
    void OpenSettings();

    LyricsView& View() { return view_; }
    LyricsSearch& Search() { return search_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LyricsQuery CurrentQuery() const;
    void OnLyricsWindowMoved();
    void OnMainWindowMoved();
    // Moves the window to `place`, or as near as keeps its title label on a screen, without
    // judging the place by the docking rule: the docking state stays as it is.
    void PlaceDocked(QPoint place);
    void ShowSearching();
    void ShowFound();
    void ShowNotFound();
    void OnViewTick();
    // The view takes the current song's nudge.
    void ApplySongOffset();
    void SetNudge(std::int32_t offsetMs);

    Parts parts_;
    QPointer<LyricsWindow> window_;
    // Lyrics were found for the current song, so the view follows the position while it plays.
    bool following_ = false;
    bool placingDocked_ = false;  // PlaceDocked is moving the window
    LyricsView view_;
    LyricsSearch search_;
    std::function<void()> savePlaylist_;
    std::function<bool(QWidget*)> openSettings_;
    LyricOffsets offsets_;
    LocalText outlineFile_;  // empty: the choice is not kept
};

}  // namespace tavimo
