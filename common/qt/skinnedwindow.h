#pragma once

#include <QPixmap>
#include <QWidget>

class QPainter;

namespace tavimo {

// A borderless, fixed-size top-level window whose background picture is tiled from its top-left
// corner over the system's face colour.
class SkinnedWindow : public QWidget {
    Q_OBJECT
public:
    SkinnedWindow(int width, int height, QWidget* parent = nullptr);

    // A null picture shows the plain face colour.
    void SetBackground(const QPixmap& picture);
    const QPixmap& Background() const { return background_; }
    // Paints the window's background of `area` (window coordinates) with the painter's origin
    // at `origin` of the window: a child that is opaque draws what lies under it itself.
    void PaintBackground(QPainter& painter, const QRect& area, const QPoint& origin) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap background_;
};

}  // namespace tavimo
