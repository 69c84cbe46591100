// The floor for any Qt window on this machine: a Qt 6 Widgets program that shows one frameless
// 297 x 391 window, as big as the player's main window, and does nothing else.
// With --text the window also shows one line of Chinese in the font the player's windows use:
// the floor for any window that shows such text, which pays for fontconfig and the CJK face.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(297, 391);
    if (argc > 1 && QByteArrayView(argv[1]) == "--text") {
        auto* line = new QLabel(QString::fromUtf8("音乐播放器 歌词 00:00"), &window);
        QFont font(QStringLiteral("AR PL UMing CN"));
        font.setPixelSize(12);
        line->setFont(font);
        line->move(10, 10);
    }
    window.show();
    return app.exec();
}
