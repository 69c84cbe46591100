/*
 * Connects the lyrics window with the playlist, the media player, the lyrics search and the view,
 * and keeps the window docked to the main window. Open builds the window, binds its eleven labels
 * to the view and starts a search; the search's three callbacks drive what is shown, and
 * OnViewTick then follows playback on a timer that sleeps until the next line is due. Per-song
 * nudges and the outline choice are read in LoadPreferences and saved as they change. Moves of
 * either window go through the docking rules, with placingDocked_ telling the controller's own
 * moves apart from the user's.
 */
#include "lyricsui/lyricscontroller.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "common/files.h"
#include "common/programfiles.h"
#include "common/qt/qtext.h"
#include "lyrics/lyricfile.h"
#include "lyricsui/docking.h"
#include "playlist/playlistfile.h"

namespace tavimo {

LyricsController::LyricsController(Parts parts)
    : QObject(&parts.main),
      parts_(parts),
      view_(parts.lyrics),
      search_(parts.lyrics,
              {[this] { ShowSearching(); }, [this] { ShowFound(); }, [this] { ShowNotFound(); }}) {
    // Watching the main window's events hands its moves and minimise changes to eventFilter.
    parts_.main.installEventFilter(this);
}

LyricsController::~LyricsController() {
    if (window_) delete window_.data();
}

LyricsQuery LyricsController::CurrentQuery() const {
    LyricsQuery query;
    const int current = parts_.playlist.CurrentIndex();
    // Playlist indices are 1-based; a current index outside 1..Count() leaves the query without a
    // song, so no nudge or link is used.
    if (current >= 1 && current <= parts_.playlist.Count()) {
        query.hasSong = true;
        query.songPath = parts_.playlist.SongPath(current);
        query.link = parts_.playlist.LyricLink(current);
    }
    query.folder = parts_.settings.lyricsFolder;
    return query;
}

void LyricsController::Open() {
    if (window_) return;
    auto* window = new LyricsWindow(&parts_.main, parts_.main.Background());
    window_ = window;
    LyricsWindow& w = *window;
    connect(&w, &LyricsWindow::moved, this, &LyricsController::OnLyricsWindowMoved);
    connect(w.lyricsTimer, &QTimer::timeout, this, &LyricsController::OnViewTick);
    connect(w.associateButton, &QPushButton::clicked, this, &LyricsController::Associate);
    connect(w.notFoundLabel, &TransparentLabel::pressed, this, &LyricsController::Associate);
    connect(w.settingsButton, &QPushButton::clicked, this, &LyricsController::OpenSettings);
    connect(w.aboutButton, &QPushButton::clicked, this, &LyricsController::ShowAbout);
    connect(w.earlierAction, &QAction::triggered, this, [this] { NudgeLyrics(kNudgeStepMs); });
    connect(w.laterAction, &QAction::triggered, this, [this] { NudgeLyrics(-kNudgeStepMs); });
    connect(w.resetAction, &QAction::triggered, this, &LyricsController::ResetNudge);
    w.outlineAction->setChecked(view_.Outline());
    connect(w.outlineAction, &QAction::toggled, this, &LyricsController::SetOutline);

    // Labels 0 to 4 lie above the current line, 5 is the current line and 6 to 10 lie below it.
    std::array<QLabel*, 5> above, below;
    for (int i = 0; i < 5; ++i) {
        above[i] = w.lines[i];
        below[i] = w.lines[6 + i];
    }
    view_.BindLyricLabels(parts_.settings.lyricColor, parts_.settings.highlightColor, above,
                          w.lines[5], below);
    // The song's nudge is set in the view before the search can show any line.
    ApplySongOffset();
    if (parts_.playlist.CurrentIndex() > 0) search_.RunNow(CurrentQuery());

    // Opening beside the main window docks it, whether or not a move event follows.
    parts_.dock = {true, parts_.main.width() + 5, 0};
    // The stored offset is the side-by-side dock place of PlaceLyricsWindow: main width plus the
    // 5-pixel gap, tops level.
    PlaceDocked(parts_.main.pos() + QPoint(parts_.main.width() + 5, 0));
    // The move reaches the window as it is shown.
    placingDocked_ = true;
    // With placingDocked_ set, OnLyricsWindowMoved ignores the move made as the window appears
    // instead of re-snapping it as a drag.
    w.show();
    placingDocked_ = false;
}

void LyricsController::Toggle() {
    if (window_) {
        window_->close();
    } else {
        Open();
    }
}

void LyricsController::StartSearch() {
    ApplySongOffset();
    search_.Start(CurrentQuery());
}

void LyricsController::LoadPreferences(const ProgramFiles& files) {
    offsets_ = LyricOffsets(files.LyricOffsetsFile());
    outlineFile_ = files.LyricOutlineFile();
    std::string bytes;
    // Reads at most 64 bytes; the outline is on only when the trimmed content is exactly "1", so a
    // missing or different file turns it off.
    const bool outline = ReadWholeFile(outlineFile_, 64, bytes) && TrimSpaces(bytes) == "1";
    view_.SetOutline(outline);
    if (window_) window_->outlineAction->setChecked(outline);
    ApplySongOffset();
}

void LyricsController::ApplySongOffset() {
    const LyricsQuery query = CurrentQuery();
    view_.SetUserOffset(query.hasSong ? offsets_.OffsetOf(query.songPath) : 0);
}

void LyricsController::NudgeLyrics(std::int32_t deltaMs) {
    // Summed in 64 bits and then clamped, so a step never pushes the nudge past kMaxOffsetMs.
    SetNudge(static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{view_.UserOffset()} + deltaMs,
                                 -LyricOffsets::kMaxOffsetMs, LyricOffsets::kMaxOffsetMs)));
}

void LyricsController::ResetNudge() {
    SetNudge(0);
}

void LyricsController::SetNudge(std::int32_t offsetMs) {
    const LyricsQuery query = CurrentQuery();
    // Without a current song there is no path to key the nudge on, so the change is ignored.
    if (!query.hasSong) return;
    // Set returns the clamped value, and that value is what the view and the note use.
    offsetMs = offsets_.Set(query.songPath, offsetMs);
    view_.SetUserOffset(offsetMs);
    if (!window_) return;
    const QString seconds = QString::number(std::abs(offsetMs) / 1000.0, 'f', 1);
    window_->ShowNote(offsetMs > 0   ? Ui("歌词提前 ") + seconds + Ui(" 秒")
                      : offsetMs < 0 ? Ui("歌词推迟 ") + seconds + Ui(" 秒")
                                     : Ui("歌词时间已恢复"));
    // The line may change at once; the next tick is aimed anew.
    if (following_) {
        view_.ShowLyricsAt(parts_.media.GetPosition(), false);
        if (parts_.media.GetState() != MediaPlayer::kPaused)
            window_->lyricsTimer->start(kViewTickMs);
    }
}

void LyricsController::SetOutline(bool outline) {
    if (outline == view_.Outline()) return;
    view_.SetOutline(outline);
    if (window_ && window_->outlineAction->isChecked() != outline) {
        window_->outlineAction->setChecked(outline);
    }
    if (!outlineFile_.empty()) WriteFileAtomic(outlineFile_, outline ? "1" : "0");
}

void LyricsController::StopViewTimer() {
    following_ = false;
    if (window_) window_->lyricsTimer->stop();
}

void LyricsController::ResumeView() {
    // Restarts the tick only if lyrics were being followed when StopViewTimer ran.
    if (following_ && window_) window_->lyricsTimer->start(kViewTickMs);
}

void LyricsController::OnViewTick() {
    if (!window_) return;
    const std::int32_t position = parts_.media.GetPosition();
    view_.ShowLyricsAt(position, false);
    // A paused position does not move: no need to wake up for it.
    if (parts_.media.GetState() == MediaPlayer::kPaused) {
        window_->lyricsTimer->stop();
        return;
    }
    // Sleep until the next line is due instead of waking a hundred times a second.
    const std::int32_t untilNext = view_.MillisecondsToNextLine(position);
    // A word-timed line fills as it is sung, eight times a second: each step costs about a
    // third of a millisecond on X11 (woken, painted, sent), and thirty a second tripled the CPU
    // used while playing.
    const int longest = view_.FillsWords() ? kWordFillTickMs : kViewIdleTickMs;
    // A negative untilNext takes the longest wait; otherwise it is clamped to 1..longest, so a
    // line due now still waits 1 ms and a far-off line is checked again after longest.
    window_->lyricsTimer->start(untilNext < 0 ? longest : std::clamp(untilNext, 1, longest));
}

void LyricsController::ShowSearching() {
    if (!window_) return;
    window_->statusLabel->setText(Ui("正在搜索歌词..."));
    window_->statusLabel->show();
    window_->notFoundLabel->hide();
    // The labels are emptied while searching so no lines of the previous song remain.
    view_.ClearLyricLabels();
}

void LyricsController::ShowFound() {
    if (window_) window_->notFoundLabel->hide();
    // The view is updated even with no window, and following_ is set so a later window's timer can
    // resume through ResumeView.
    view_.ShowLyricsAt(parts_.media.GetPosition(), true);
    following_ = true;
    if (!window_) return;
    window_->lyricsTimer->start(kViewTickMs);
    window_->statusLabel->hide();
}

void LyricsController::ShowNotFound() {
    // With following_ false, ResumeView does not restart the timer for a song without lyrics.
    following_ = false;
    if (!window_) return;
    window_->statusLabel->hide();
    window_->notFoundLabel->show();
    window_->lyricsTimer->stop();
}

void LyricsController::Associate() {
    const std::vector<LocalText> chosen =
        parts_.dialogs.OpenFiles(Local("打开歌词文件"), Local("歌词文件（*.lrc）|*.lrc"), false);
    // Stops when the dialog was cancelled or PlaylistFileCanHold rejects the chosen path.
    if (chosen.empty() || !PlaylistFileCanHold(chosen.front())) return;
    Playlist& list = parts_.playlist;
    const int current = list.CurrentIndex();
    // The current index is read after the dialog closes and must still name a playlist entry.
    if (current < 1 || current > list.Count()) return;
    list.SetLyricLink(current, chosen.front());
    if (savePlaylist_) savePlaylist_();
    if (window_) window_->notFoundLabel->hide();
    LoadLyricFile(chosen.front(), parts_.lyrics);
    view_.ShowLyricsAt(parts_.media.GetPosition(), true);
    following_ = true;
    if (window_) window_->lyricsTimer->start(kViewTickMs);
}

void LyricsController::ShowAbout() {
    parts_.dialogs.Message(Local("    Tavimo音乐播放器是一款小巧精致的播放器，\r\n"
                                 "支持MP3、wav、wma格式的音乐，拥有换肤功能\r\n"
                                 "（图片直接作为皮肤），支持lrc歌词。\r\n\r\n"
                                 "              作者：Tavimo音乐播放器开发组"),
                           Local("Tavimo音乐播放器"), kMbOk);
}

void LyricsController::OpenSettings() {
    if (!window_ || !openSettings_) return;
    if (openSettings_(window_)) {
        view_.ApplyLyricColors(parts_.settings.lyricColor, parts_.settings.highlightColor);
    }
}

void LyricsController::OnLyricsWindowMoved() {
    // Moves made by PlaceDocked or Open are ignored here, so docking does not react to its own
    // moves.
    if (!window_ || placingDocked_) return;
    const QPoint mainPos = parts_.main.pos();
    const DockPlacement place = PlaceLyricsWindow(window_->pos() - mainPos, parts_.main.size());
    // Both the dock flag and the offset are stored, so OnMainWindowMoved carries a docked lyrics
    // window along and leaves an undocked one where the user put it.
    parts_.dock = {place.docked, place.offset.x(), place.offset.y()};
    const QPoint target = mainPos + place.offset;
    // The window moves only when snapping changed its place; that move re-enters here and finds it
    // already in place.
    if (target != window_->pos()) window_->move(target);
}

void LyricsController::OnMainWindowMoved() {
    if (!window_ || !parts_.dock.lyricsDocked) return;
    PlaceDocked(parts_.main.pos() + QPoint(parts_.dock.dockOffsetX, parts_.dock.dockOffsetY));
}

void LyricsController::PlaceDocked(QPoint place) {
    // Following the main window to an edge of the desktop must not leave the lyrics window where
    // it cannot be dragged back: its title label stays on a screen.
    const QRect handle = window_->titleLabel->geometry();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The handle counts as shown only if a single screen's available area holds all of it; a
    // handle split across two screens is moved.
    const bool shown = std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
        return screen->availableGeometry().contains(handle.translated(place));
    });
    const QScreen* home = parts_.main.screen();
    if (!shown && home) place = KeepHandleInside(place, handle, home->availableGeometry());
    placingDocked_ = true;
    window_->move(place);
    placingDocked_ = false;
}

bool LyricsController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &parts_.main) {
        if (event->type() == QEvent::Move) {
            OnMainWindowMoved();
        } else if (event->type() == QEvent::WindowStateChange && window_) {
            // Not every window manager hides owned windows with their owner.
            if (parts_.main.isMinimized()) {
                window_->hide();
            } else {
                // A window manager that minimised it with its owner left it marked minimised;
                // shown so, it would take the owner down with it again.
                window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
                window_->show();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tavimo
