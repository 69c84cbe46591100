#pragma once

#include <QPixmap>
#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap background_;
};

}  // namespace tavimo
