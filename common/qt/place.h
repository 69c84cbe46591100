#pragma once

// Small helpers for building a window's controls from its layout table.

#include <QImageReader>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "common/qt/qtext.h"

namespace tavimo {

// Names a control after the layout and puts it at its place.
template <typename W>
W* Place(W* widget, const QString& name, int x, int y, int w, int h) {
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

template <typename W>
W* Place(W* widget, const char* utf8Name, int x, int y, int w, int h) {
    return Place(widget, Ui(utf8Name), x, y, w, h);
}

// A built-in picture by its name in assets/ (InitAssets must have run).
// Read as PNG without guessing: to guess, Qt loads every image-format plugin at start-up.
inline QPixmap Asset(const char* name) {
    QImageReader reader(QStringLiteral(":/assets/") + QLatin1String(name) + QStringLiteral(".png"),
                        "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

}  // namespace tavimo
