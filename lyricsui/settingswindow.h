#pragma once

// The settings window: the lyrics folder and the two lyric colours. Run it with exec(); it
// returns QDialog::Accepted exactly when 确定 saved the settings (the accepted() signal fires
// at the same moment), so the opener can then recolour the lyric labels. 取消, Escape and the
// close box change nothing.

#include <QDialog>

#include "common/programfiles.h"
#include "common/sharedstate.h"

class QLineEdit;
class QShowEvent;

namespace tavimo {

class ColorSwatch;
class FrameWatcher;
class Dialogs;

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    // The settings, files and dialogs must outlive the window.
    SettingsWindow(Settings& settings, const ProgramFiles& files, Dialogs& dialogs,
                   QWidget* parent = nullptr);

    // The window's outer size, frame included: the frame drawn by the window manager is taken
    // from the client area.
    static constexpr int kOuterWidth = 390;
    static constexpr int kOuterHeight = 239;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Shrinks the client area so that the frame fits the outer size, whenever the frame changes.
    void FitOuterSize();
    void Centre();

    void Browse();
    void Save();

    Settings& settings_;
    const ProgramFiles& files_;
    Dialogs& dialogs_;
    QLineEdit* folderEdit_;
    // The folder behind the box's text while the user has not edited it: a name that is not
    // UTF-8 shows only approximately, and must still be saved as the very same bytes.
    QString shownFolderText_;
    LocalText shownFolder_;
    ColorSwatch* lyricColor_;
    ColorSwatch* highlightColor_;
    FrameWatcher* frameWatcher_ = nullptr;  // owned by the native window
};

}  // namespace tavimo
