#include "lyricsui/settingswindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "common/dialogs.h"
#include "common/qt/fonts.h"
#include "common/qt/place.h"
#include "common/qt/qtext.h"
#include "common/qt/x11window.h"
#include "lyricsui/colorswatch.h"
#include "lyricsui/settingsfile.h"

namespace tavimo {

namespace {

QLabel* AddLabel(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h) {
    return Place(new QLabel(Ui(text), parent), name, x, y, w, h);
}

QPushButton* AddButton(QWidget* parent, const char* name, const char* text, int x, int y, int w,
                       int h) {
    return Place(new QPushButton(Ui(text), parent), name, x, y, w, h);
}

// A chosen folder as the box shows it: without a trailing "/", except for the root itself.
LocalText WithoutTrailingSlash(LocalText folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

SettingsWindow::SettingsWindow(Settings& settings, const ProgramFiles& files, Dialogs& dialogs,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings),
      files_(files),
      dialogs_(dialogs) {
    setWindowTitle(Ui("设置"));
    setModal(true);
    // The client area until the window manager's frame is known (FitOuterSize).
    setFixedSize(kOuterWidth, kOuterHeight);
    setFont(SongFont(12));

    AddLabel(this, "标签1", "指定歌词文件夹：", 4, 16, 92, 24);
    shownFolder_ = settings_.lyricsFolder;
    shownFolderText_ = ToQString(shownFolder_);
    folderEdit_ = Place(new QLineEdit(shownFolderText_, this), "编辑框1", 100, 15, 224, 25);
    folderEdit_->setFont(SongFont(16));
    QPushButton* browse = AddButton(this, "浏览按钮", "...", 334, 17, 30, 20);
    AddLabel(this, "标签2", "说明：歌词优先顺序是关联歌词 > 歌曲所在文件夹 > 指定歌词文件夹。", 4,
             48, 384, 16);
    AddLabel(this, "标签3", "歌词颜色：", 32, 88, 56, 24);
    lyricColor_ = Place(new ColorSwatch(dialogs_, this), "歌词颜色选择器", 96, 88, 56, 24);
    lyricColor_->SetColor(settings_.lyricColor);
    AddLabel(this, "标签4", "高亮歌词颜色：", 185, 88, 88, 24);
    highlightColor_ = Place(new ColorSwatch(dialogs_, this), "高亮歌词颜色选择器", 280, 88, 56, 24);
    highlightColor_->SetColor(settings_.highlightColor);
    QPushButton* ok = AddButton(this, "确定按钮", "确定", 112, 155, 72, 25);
    QPushButton* cancel = AddButton(this, "取消按钮", "取消", 206, 155, 72, 25);
    ok->setDefault(true);

    connect(browse, &QPushButton::clicked, this, &SettingsWindow::Browse);
    connect(ok, &QPushButton::clicked, this, &SettingsWindow::Save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SettingsWindow::Browse() {
    const LocalText folder = dialogs_.BrowseFolder(Local("请选择文件夹"));
    if (folder.empty()) return;
    shownFolder_ = WithoutTrailingSlash(folder);
    shownFolderText_ = ToQString(shownFolder_);
    folderEdit_->setText(shownFolderText_);
}

void SettingsWindow::Save() {
    settings_.lyricColor = lyricColor_->Color();
    settings_.highlightColor = highlightColor_->Color();
    // "/" never ends a multibyte character in GB18030, so the last byte is enough to test.
    const QString text = folderEdit_->text();
    LocalText folder = text == shownFolderText_ ? shownFolder_ : FromQString(text);
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
        folderEdit_->setText(ToQString(folder));
    }
    settings_.lyricsFolder = folder;
    // A failed write is not reported; the new values hold for the rest of the run.
    SaveSettings(settings_, files_.SettingsFile(), &files_.settingsRejected);
    accept();
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (!frameWatcher_)
        frameWatcher_ = new FrameWatcher(windowHandle(), [this] { FitOuterSize(); });
    FitOuterSize();
    Centre();
}

void SettingsWindow::FitOuterSize() {
    const QMargins frame = FrameExtents(windowHandle());
    const QSize client(kOuterWidth - frame.left() - frame.right(),
                       kOuterHeight - frame.top() - frame.bottom());
    if (client == size() || client.width() <= 0 || client.height() <= 0) return;
    setFixedSize(client);
    if (isVisible()) Centre();
}

void SettingsWindow::Centre() {
    // Centred on the screen of the window that opened it.
    const QScreen* on = parentWidget() ? parentWidget()->screen() : screen();
    if (!on) return;
    // move() places the frame, so centre the frame: as the window manager announces it, which
    // may be before Qt knows it.
    const QMargins extents = FrameExtents(windowHandle());
    QRect frame = extents.isNull() ? frameGeometry() : QRect(QPoint(), size().grownBy(extents));
    frame.moveCenter(on->availableGeometry().center());
    move(frame.topLeft());
}

}  // namespace tavimo
