#pragma once

#include <QImage>
#include <QPixmap>

namespace tavimo {

// A built-in picture whose pixels were laid out at build time (tools/rawpicture), ready to draw.
struct RawPicture {
    int width;
    int height;
    const char* pixels;  // width * height pixels of QImage::Format_RGB32, 16-byte aligned
};

// The picture as a pixmap over the program's own read-only copy of the pixels: nothing is decoded
// or copied.
inline QPixmap ToPixmap(const RawPicture& picture) {
    return QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(picture.pixels), picture.width,
                                     picture.height, picture.width * 4, QImage::Format_RGB32));
}

// The default skin of both windows.
extern const RawPicture kBuiltInBackground;

}  // namespace tavimo
