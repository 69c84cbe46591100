// The floor for any Qt window on this machine: a Qt 6 Widgets program that shows one frameless
// 297 x 391 window, as big as the player's main window, and does nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(297, 391);
    window.show();
    return app.exec();
}
