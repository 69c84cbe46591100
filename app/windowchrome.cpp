#include "app/windowchrome.h"

#include <QCoreApplication>
#include <QEvent>

#include "common/qt/windowdrag.h"

namespace tavimo {

WindowChrome::WindowChrome(MainWindow& window, MediaPlayer& media)
    : QObject(&window), window_(window), media_(media) {
    const auto menuFor = [this](QPushButton* button, QMenu* menu) {
        connect(button, &QPushButton::clicked, this, [this, button, menu] { PopUp(menu, button); });
    };
    menuFor(window.addButton, window.addMenu);
    menuFor(window.removeButton, window.removeMenu);
    menuFor(window.modeButton, window.modeMenu);
    connect(window.minimiseButton, &QAbstractButton::clicked, this, &WindowChrome::Minimise);
    connect(window.closeButton, &QAbstractButton::clicked, this, &WindowChrome::Close);
    new WindowDrag(window.titleLabel, &window);
    // Closed by the window manager (Alt+F4, the taskbar): end the program just the same, or the
    // lyrics window would stay behind with the sound playing.
    window.installEventFilter(this);
}

bool WindowChrome::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Close) Close();
    return QObject::eventFilter(watched, event);
}

QPoint WindowChrome::MenuPoint(const QWidget* button) const {
    // The window has no border, so its position is its client area's.
    return window_.pos() + QPoint(button->x(), button->y() + button->height());
}

void WindowChrome::Close() {
    media_.Stop();
    window_.hide();
    QCoreApplication::quit();
}

}  // namespace tavimo
