#pragma once

#include <QObject>
#include <functional>

#include "common/dialogs.h"
#include "common/programfiles.h"
#include "common/qt/skinnedwindow.h"

namespace tavimo {

// Choosing a picture as the skin of both windows, and keeping it as the default skin.
class SkinChooser : public QObject {
    Q_OBJECT
public:
    // `lyricsWindow` gives the open lyrics window, or null when it is closed.
    SkinChooser(SkinnedWindow& main, std::function<SkinnedWindow*()> lyricsWindow, Dialogs& dialogs,
                const ProgramFiles& files);

    void ChooseSkin();

private:
    SkinnedWindow& main_;
    std::function<SkinnedWindow*()> lyricsWindow_;
    Dialogs& dialogs_;
    const ProgramFiles& files_;
};

}  // namespace tavimo
