#pragma once

// Small helpers for building a window's controls from its layout table.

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
inline QPixmap Asset(const char* name) {
    return QPixmap(QStringLiteral(":/assets/") + QLatin1String(name) + QStringLiteral(".png"));
}

}  // namespace tavimo
