#pragma once

#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <deque>

#include "common/qt/picturebutton.h"
#include "common/qt/skinnedwindow.h"
#include "common/qt/transparentlabel.h"
#include "common/qt/windowdrag.h"
#include "lyricsui/lyriclabel.h"

namespace tavimo {

// The lyrics window: eleven lyric labels, the status and not-found labels, three buttons, a
// title label to drag it by and a close button. Closing destroys it.
class LyricsWindow : public SkinnedWindow {
    Q_OBJECT
public:
    static constexpr int kWidth = 297;
    static constexpr int kHeight = 391;
    // A window-manager move counts once it has been quiet this long with no button held.
    static constexpr int kSettleMs = 100;
    // The window system echoes a move within this time, or never (a window manager may skip
    // the echo of a move to where the window already is).
    static constexpr qint64 kEchoMs = 3000;
    static constexpr std::size_t kMaxRequests = 256;

    // Owned by `owner` (kept in front of it), with a copy of the owner's picture.
    LyricsWindow(QWidget* owner, const QPixmap& picture);

    TransparentLabel* titleLabel;       // 标题标签
    PictureButton* closeButton;         // 关闭按钮
    QPushButton* associateButton;       // 关联按钮
    QPushButton* settingsButton;        // 设置按钮
    QPushButton* aboutButton;           // 关于按钮
    std::array<LyricLabel*, 11> lines;  // 透明标签1 .. 透明标签11, top to bottom
    TransparentLabel* notFoundLabel;    // 没有找到
    TransparentLabel* statusLabel;      // 标签
    QTimer* lyricsTimer;                // 时钟1

    // The right-click menu; the keys ] and + nudge the lyrics earlier, [ and - later.
    QMenu* contextMenu;
    QAction* earlierAction;  // 歌词提前0.5秒
    QAction* laterAction;    // 歌词推迟0.5秒
    QAction* resetAction;    // 恢复歌词时间
    QAction* outlineAction;  // 文字描边, checkable
    // Shows a short note (the new nudge) for a moment at the foot of the window.
    void ShowNote(const QString& text);
    TransparentLabel* noteLabel;  // 提示标签
    QTimer* noteTimer;

signals:
    // The window has come to rest at a new place that the docking rule should judge: at once
    // for the program's own moves, at the drop for a drag by the title label, and once the
    // window manager lets go for its own moves. The window system's echoes of the program's
    // moves, which may arrive late and out of date, never count.
    void moved();

protected:
    void moveEvent(QMoveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A window-system move to `place` answers one the program asked for lately.
    bool IsEcho(QPoint place) const;
    void OnSettled();

    WindowDrag* drag_;
    struct Request {
        QPoint place;
        qint64 atMs;
    };
    std::deque<Request> requested_;  // the program's recent moves, oldest first
    QTimer* settleTimer_;            // a move by the window manager has gone quiet
};

}  // namespace tavimo
