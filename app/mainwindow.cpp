/*
 * Builds the main window's controls, menus and timer at fixed pixel positions, and mirrors the
 * playlist in the list box. The window registers itself as the playlist's view in the constructor
 * and unregisters in the destructor, so the playlist stops calling it once it is gone. Row texts
 * are turned into labels with a cap on length. Dropped URLs are reduced to local file-system paths
 * and sent out in one signal.
 */
#include "app/mainwindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>

#include "common/qt/fonts.h"
#include "common/qt/place.h"
#include "common/qt/qtext.h"
#include "common/qt/qtpaths.h"
#include "common/qt/rawpicture.h"
#include "lyricsui/docking.h"

namespace tavimo {

namespace {

// Both the progress and volume bars start with the range 0 to 100; a page step moves 10 and an
// arrow key moves 1.
QSlider* MakeBar(QWidget* parent, int value) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(0, 100);
    bar->setPageStep(10);
    bar->setSingleStep(1);
    bar->setValue(value);
    return bar;
}

// Writes one action per item into `actions`, in item order, so the array needs room for every
// item. Each menu and action takes its displayed text as its object name, so it can be found by
// that name.
QMenu* MakeMenu(QWidget* parent, const char* title, std::initializer_list<const char*> items,
                QAction** actions) {
    auto* menu = new QMenu(Ui(title), parent);
    menu->setObjectName(Ui(title));
    for (const char* item : items) {
        QAction* action = menu->addAction(Ui(item));
        action->setObjectName(Ui(item));
        *actions++ = action;
    }
    return menu;
}

// No path longer than this names a file (PATH_MAX); a longer row text shows only its start, so
// that the list box never converts or lays out megabytes of text.
constexpr std::size_t kMaxPathBytes = 4096;
constexpr qsizetype kLongRowCharacters = 1024;

// Text up to kMaxPathBytes is converted whole. Longer text converts at most 4096 bytes and keeps
// up to 1024 characters, counting a surrogate pair as one when both halves are present, then
// appends "…". For example, 10000 ASCII bytes become 1024 letters plus "…".
QString RowLabel(std::string_view text) {
    if (text.size() <= kMaxPathBytes) return ToQString(text);
    // No character of the local text takes more than four bytes.
    const QString start = ToQString(text.substr(0, 4 * kLongRowCharacters));
    qsizetype end = 0;
    for (qsizetype characters = 0; characters < kLongRowCharacters && end < start.size();
         ++characters)
        end += start[end].isHighSurrogate() && end + 1 < start.size() ? 2 : 1;
    return start.left(end) + QChar(0x2026);
}

}  // namespace

MainWindow::MainWindow(AppState& state) : SkinnedWindow(kWidth, kHeight), state_(state) {
    InitAssets();
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(Ui("Tavimo音乐播放器"));
    setWindowIcon(QIcon(Asset("icon16")));
    // The original platform's default font for Chinese windows.
    setFont(SongFont(12));
    SetBackground(ToPixmap(kBuiltInBackground));

    const QFont big = SongFont(16);
    titleLabel =
        Place(new TransparentLabel(Ui("Tavimo音乐播放器"), this), "标题标签", 16, 4, 168, 24);
    titleLabel->setFont(big);
    skinLabel = Place(new TransparentLabel(Ui("换肤"), this), "换肤标签", 193, 4, 32, 16);
    skinLabel->setFont(big);
    minimiseButton = Place(new PictureButton(Asset("minimise_normal"), Asset("minimise_hover"),
                                             Asset("minimise_pressed"), this),
                           "隐藏按钮", 233, 0, 25, 18);
    closeButton = Place(new PictureButton(Asset("close_normal"), Asset("close_hover"),
                                          Asset("close_pressed"), this),
                        "关闭按钮", 260, 0, 38, 18);
    songNameLabel =
        Place(new TransparentLabel(Ui("等待播放"), this), "歌曲名标签", 23, 34, 248, 16);
    // A long name ends in "…" rather than being cut in the middle of a character.
    songNameLabel->SetElideAtEnd(true);
    timeLabel = Place(new TransparentLabel(Ui("00:00"), this), "时间标签", 125, 56, 48, 24);
    timeLabel->setFont(big);
    // Rewritten every second while a song plays: only the label is repainted, not the window.
    timeLabel->SetOwnBackground(true);
    totalTimeLabel = Place(new TransparentLabel(Ui("00:00"), this), "总时间标签", 256, 64, 32, 16);
    progressBar = Place(MakeBar(this, 0), "歌曲进度条", 5, 88, 288, 16);
    volumeCaption = Place(new TransparentLabel(Ui("音量："), this), "透明标签1", 200, 104, 40, 24);
    volumeBar = Place(MakeBar(this, kStartVolume), "音量大小", 200, 126, 88, 16);
    previousButton = Place(new QPushButton(Ui("上一曲"), this), "上一曲按钮", 35, 117, 45, 24);
    playPauseButton = Place(new QPushButton(Ui("播放"), this), "播放暂停按钮", 85, 117, 45, 24);
    nextButton = Place(new QPushButton(Ui("下一曲"), this), "下一曲按钮", 135, 117, 45, 24);
    lyricsLabel = Place(new TransparentLabel(Ui("歌词"), this), "歌词标签", 256, 157, 32, 24);
    addButton = Place(new QPushButton(Ui("添加"), this), "添加按钮", 10, 160, 50, 30);
    removeButton = Place(new QPushButton(Ui("删除"), this), "删除按钮", 64, 160, 50, 30);
    modeButton = Place(new QPushButton(Ui("模式"), this), "模式按钮", 120, 161, 50, 30);
    songList = Place(new QListWidget(this), "列表框1", 7, 192, 284, 192);
    songList->setSelectionMode(QAbstractItemView::SingleSelection);
    songList->setUniformItemSizes(true);

    playbackTimer = new QTimer(this);
    playbackTimer->setObjectName(Ui("时钟1"));

    // MakeMenu fills exactly as many actions as it is given items: two here, and four into
    // modeActions below.
    QAction* addActions[2];
    addMenu = MakeMenu(this, "添加", {"添加文件", "添加文件夹"}, addActions);
    addFilesAction = addActions[0];
    addFolderAction = addActions[1];
    QAction* removeActions[2];
    removeMenu = MakeMenu(this, "删除", {"删除选中项目", "删除所有项目"}, removeActions);
    removeSelectedAction = removeActions[0];
    removeAllAction = removeActions[1];
    modeMenu =
        MakeMenu(this, "模式", {"单曲循环", "列表循环", "顺序播放", "随机播放"}, modeActions);
    for (QAction* action : modeActions) action->setCheckable(true);
    // The third mode starts checked. MprisControl reads these check marks to report the loop and
    // shuffle state.
    modeActions[2]->setChecked(true);

    // Registered last, once songList exists, because the view's row methods all work on it.
    state_.playlist.SetView(this);
}

MainWindow::~MainWindow() {
    state_.playlist.SetView(nullptr);
}

void MainWindow::Centre() {
    // Falls back to the primary screen while the window has none; with no screen at all, the
    // window stays where it is.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    move(StartPosition(screen->availableGeometry(), size()));
}

void MainWindow::RowAppended(std::string_view text) {
    songList->addItem(RowLabel(text));
}

// All labels are built first and added in one addItems call rather than one by one.
void MainWindow::RowsAppended(const std::vector<std::string_view>& texts) {
    QStringList rows;
    rows.reserve(static_cast<qsizetype>(texts.size()));
    for (std::string_view text : texts) rows << RowLabel(text);
    songList->addItems(rows);
}

void MainWindow::RowRemoved(int row) {
    // The selection must be read before takeItem, because the removal changes it.
    const bool wasSelected = row == SelectedRow();
    delete songList->takeItem(row);
    // Qt moves the selection to a neighbour; a list box leaves none after its selected row goes.
    if (wasSelected) SelectRow(-1);
}

int MainWindow::SelectedRow() const {
    const QList<QListWidgetItem*> selected = songList->selectedItems();
    // In single-selection mode at most one item is selected; -1 means none.
    return selected.isEmpty() ? -1 : songList->row(selected.front());
}

void MainWindow::SelectRow(int row) {
    // An out-of-range row, such as -1, clears both the selection and the current row. A valid row
    // becomes current, which selects it.
    if (row >= 0 && row < songList->count()) {
        songList->setCurrentRow(row);
    } else {
        songList->clearSelection();
        songList->setCurrentRow(-1);
    }
}

void MainWindow::RowsCleared() {
    songList->clear();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags carrying URLs are accepted, so other drags never reach dropEvent.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// URLs that FsPathFromUrl maps to empty bytes are skipped. The drop is accepted even when nothing
// remains, but the signal fires only with at least one path.
void MainWindow::dropEvent(QDropEvent* event) {
    QList<QByteArray> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (QByteArray path = FsPathFromUrl(url); !path.isEmpty()) paths << path;
    }
    event->acceptProposedAction();
    if (!paths.isEmpty()) emit filesDropped(paths);
}

}  // namespace tavimo
