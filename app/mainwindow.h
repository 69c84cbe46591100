#pragma once

#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "app/appstate.h"
#include "common/qt/picturebutton.h"
#include "common/qt/skinnedwindow.h"
#include "common/qt/transparentlabel.h"

namespace tavimo {

// The main window: builds its controls and mirrors the playlist in its list box. The behaviour
// behind the controls lives in the classes that the player connects to them.
class MainWindow : public SkinnedWindow, public PlaylistView {
    Q_OBJECT
public:
    static constexpr int kWidth = 297;
    static constexpr int kHeight = 391;
    static constexpr int kStartVolume = tavimo::kStartVolume;

    explicit MainWindow(AppState& state);
    ~MainWindow() override;

    // Centres the window on its screen; where the lyrics window docked beside it would not fit,
    // centres the two together instead, so that both can be reached.
    void Centre();

    // PlaylistView.
    void RowAppended(std::string_view text) override;
    void RowsAppended(const std::vector<std::string_view>& texts) override;
    void RowRemoved(int row) override;
    void RowsCleared() override;
    int SelectedRow() const override;
    void SelectRow(int row) override;

    TransparentLabel* titleLabel;      // 标题标签
    TransparentLabel* skinLabel;       // 换肤标签
    PictureButton* minimiseButton;     // 隐藏按钮
    PictureButton* closeButton;        // 关闭按钮
    TransparentLabel* songNameLabel;   // 歌曲名标签
    TransparentLabel* timeLabel;       // 时间标签
    TransparentLabel* totalTimeLabel;  // 总时间标签
    QSlider* progressBar;              // 歌曲进度条
    TransparentLabel* volumeCaption;   // 透明标签1
    QSlider* volumeBar;                // 音量大小
    QPushButton* previousButton;       // 上一曲按钮
    QPushButton* playPauseButton;      // 播放暂停按钮
    QPushButton* nextButton;           // 下一曲按钮
    TransparentLabel* lyricsLabel;     // 歌词标签
    QPushButton* addButton;            // 添加按钮
    QPushButton* removeButton;         // 删除按钮
    QPushButton* modeButton;           // 模式按钮
    QListWidget* songList;             // 列表框1
    QTimer* playbackTimer;             // 时钟1

    QMenu* addMenu;  // 添加
    QAction* addFilesAction;
    QAction* addFolderAction;
    QMenu* removeMenu;  // 删除
    QAction* removeSelectedAction;
    QAction* removeAllAction;
    QMenu* modeMenu;  // 模式: 单曲循环, 列表循环, 顺序播放, 随机播放
    QAction* modeActions[4];

signals:
    // Local files dropped on the window as file-system bytes, in the order given (non-local
    // URLs are left out).
    void filesDropped(const QList<QByteArray>& fsPaths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    AppState& state_;
};

}  // namespace tavimo
