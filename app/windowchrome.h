#pragma once

#include <QObject>
#include <QPoint>

#include "app/mainwindow.h"
#include "media/mediaplayer.h"

namespace tavimo {

// The main window's own chrome: the three pop-up menus under their buttons, minimise, close,
// and dragging by the title label.
class WindowChrome : public QObject {
    Q_OBJECT
public:
    WindowChrome(MainWindow& window, MediaPlayer& media);

    // Screen point of a button's bottom-left corner: where its menu opens.
    QPoint MenuPoint(const QWidget* button) const;

    void PopUp(QMenu* menu, const QWidget* button) { menu->popup(MenuPoint(button)); }
    void Minimise() { window_.showMinimized(); }
    // Ends the program at once: the sound stops, nothing is asked or written.
    void Close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& window_;
    MediaPlayer& media_;
};

}  // namespace tavimo
