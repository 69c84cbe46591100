#include "lyricsui/lyricswindow.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QShowEvent>
#include <algorithm>

#include "common/qt/fonts.h"
#include "common/qt/place.h"
#include "common/qt/qtext.h"
#include "common/qt/windowdrag.h"
#include "common/qt/x11window.h"

namespace tavimo {

LyricsWindow::LyricsWindow(QWidget* owner, const QPixmap& picture)
    : SkinnedWindow(kWidth, kHeight, owner) {
    // A transient of its owner: the window manager keeps it above the owner and minimises it
    // with it, and the owner's taskbar entry stands for both.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    InitAssets();
    setObjectName(QStringLiteral("LyricsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(SongFont(12));
    SetBackground(picture);

    titleLabel = Place(new TransparentLabel(Ui("歌词"), this), Ui("标题标签"), 42, 2, 48, 24);
    titleLabel->setFont(SongFont(16));
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    closeButton = Place(new PictureButton(Asset("close_normal"), Asset("close_hover"),
                                          Asset("close_pressed"), this),
                        Ui("关闭按钮"), 260, -1, 38, 18);
    associateButton = Place(new QPushButton(Ui("关联歌词"), this), Ui("关联按钮"), 7, 35, 64, 24);
    settingsButton = Place(new QPushButton(Ui("设置"), this), Ui("设置按钮"), 79, 35, 48, 24);
    aboutButton = Place(new QPushButton(Ui("关于"), this), Ui("关于按钮"), 136, 35, 48, 24);

    const QFont lyricFont = SongFont(16);
    for (int i = 0; i < 11; ++i) {
        // The last label stands 33 pixels below the one above it, the others 25.
        const int top = i < 10 ? 83 + 25 * i : 341;
        LyricLabel* label = new LyricLabel(QStringLiteral(" "), this);
        lines[i] = Place(label, Ui("透明标签") + QString::number(i + 1), 6, top, 280, 25);
        label->setFont(lyricFont);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // A new line rewrites all eleven labels: only they are repainted, not the window.
        label->SetOwnBackground(true);
    }

    notFoundLabel = Place(new TransparentLabel(Ui("没有找到歌词\n单击这里匹配歌词"), this),
                          Ui("没有找到"), 73, 133, 128, 51);
    notFoundLabel->setFont(SongFont(14));
    notFoundLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    notFoundLabel->setWordWrap(true);
    notFoundLabel->hide();
    statusLabel =
        Place(new TransparentLabel(Ui("Tavimo音乐播放器"), this), Ui("标签"), 75, 193, 149, 24);
    statusLabel->setFont(SongFont(14));
    statusLabel->setAlignment(Qt::AlignCenter);

    lyricsTimer = new QTimer(this);
    lyricsTimer->setObjectName(Ui("时钟1"));
    // Ticks are aimed at the moment a line is due; a coarse timer could miss it by 5 %.
    lyricsTimer->setTimerType(Qt::PreciseTimer);

    contextMenu = new QMenu(this);
    earlierAction = contextMenu->addAction(Ui("歌词提前0.5秒"));
    laterAction = contextMenu->addAction(Ui("歌词推迟0.5秒"));
    resetAction = contextMenu->addAction(Ui("恢复歌词时间"));
    contextMenu->addSeparator();
    outlineAction = contextMenu->addAction(Ui("文字描边"));
    outlineAction->setCheckable(true);

    // Below the last lyric line, clear of the buttons.
    noteLabel = Place(new TransparentLabel(QString(), this), Ui("提示标签"), 6, 367, 280, 22);
    noteLabel->setFont(SongFont(14));
    noteLabel->setAlignment(Qt::AlignCenter);
    noteLabel->hide();
    noteTimer = new QTimer(this);
    noteTimer->setSingleShot(true);
    noteTimer->setInterval(1500);
    connect(noteTimer, &QTimer::timeout, noteLabel, &QWidget::hide);

    connect(closeButton, &QAbstractButton::clicked, this, &QWidget::close);
    // Moved by ourselves rather than by the window manager: we see the drop ourselves and place
    // the window once, exactly, instead of racing the window manager's own moves.
    drag_ = new WindowDrag(titleLabel, this, WindowDrag::Mover::kSelf);
    connect(drag_, &WindowDrag::dropped, this, &LyricsWindow::moved);
    settleTimer_ = new QTimer(this);
    settleTimer_->setSingleShot(true);
    settleTimer_->setInterval(kSettleMs);
    connect(settleTimer_, &QTimer::timeout, this, &LyricsWindow::OnSettled);
}

void LyricsWindow::showEvent(QShowEvent* event) {
    SkinnedWindow::showEvent(event);
    // Our own show is sent before the window is mapped, as the hints must be; a spontaneous one
    // comes from the window manager for a window it maps itself.
    if (!event->spontaneous()) MarkOwnedWindow(windowHandle());
}

void LyricsWindow::moveEvent(QMoveEvent* event) {
    SkinnedWindow::moveEvent(event);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!event->spontaneous()) {
        // The program's own move: the window system will echo it later.
        requested_.push_back({pos(), now});
        while (requested_.size() > kMaxRequests) requested_.pop_front();
        if (!drag_->Dragging()) emit moved();
        return;
    }
    while (!requested_.empty() && now - requested_.front().atMs > kEchoMs) requested_.pop_front();
    if (IsEcho(pos()) || drag_->Dragging()) return;
    settleTimer_->start();
}

bool LyricsWindow::IsEcho(QPoint place) const {
    // Any recent one: the window system may report a newer place before an older one (Qt asks
    // the server for the current place on some of its notices).
    return std::any_of(requested_.begin(), requested_.end(),
                       [place](const Request& r) { return r.place == place; });
}

void LyricsWindow::OnSettled() {
    // Still held: the window manager is moving it (Alt and drag, say); judge it at the drop.
    if (MouseButtonsHeld()) {
        settleTimer_->start();
        return;
    }
    emit moved();
}

void LyricsWindow::ShowNote(const QString& text) {
    noteLabel->setText(text);
    noteLabel->show();
    noteTimer->start();
}

void LyricsWindow::contextMenuEvent(QContextMenuEvent* event) {
    contextMenu->exec(event->globalPos());
}

void LyricsWindow::keyPressEvent(QKeyEvent* event) {
    const QString key = event->text();
    if (key == QLatin1String("]") || key == QLatin1String("+") || key == QLatin1String("=")) {
        earlierAction->trigger();
    } else if (key == QLatin1String("[") || key == QLatin1String("-")) {
        laterAction->trigger();
    } else {
        SkinnedWindow::keyPressEvent(event);
        return;
    }
    event->accept();
}

}  // namespace tavimo
