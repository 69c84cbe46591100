#include "skin/skinpicture.h"

#include <QImage>

#include "common/files.h"

namespace tavimo {

QPixmap DecodeSkinPicture(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > kMaxSkinBytes) return {};
    // QImage keeps its allocation limit, so a small file claiming a huge size fails cleanly.
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size())))
        return {};
    return QPixmap::fromImage(std::move(image));
}

QPixmap LoadSkinPicture(const LocalText& path) {
    std::string bytes;
    if (!ReadWholeFile(path, kMaxSkinBytes, bytes)) return {};
    return DecodeSkinPicture(bytes);
}

}  // namespace tavimo
