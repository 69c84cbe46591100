#include "skin/skinpicture.h"

#include <png.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/files.h"

namespace tavimo {

namespace {

struct MemorySource {
    const std::string& bytes;
    std::size_t pos = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (count > source->bytes.size() - source->pos) png_error(png, "truncated");
    std::memcpy(out, source->bytes.data() + source->pos, count);
    source->pos += count;
}

void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// The top-left part of a non-interlaced PNG, read row by row: only the rows shown are decoded,
// and one row of the full width is all the memory beyond the result. A null image when the
// data is no such PNG (an interlaced one is left to Qt).
QImage DecodePngTopLeft(const std::string& bytes, QSize limit) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    MemorySource source{bytes};
    QImage image;
    std::vector<png_byte> row;
    // Objects live across the jump are all declared above it.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return {};
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_error(png, "interlaced");
    const bool opaque = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) == 0 &&
                        !png_get_valid(png, info, PNG_INFO_tRNS);
    // Eight-bit RGBA whatever the file holds.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4) png_error(png, "unexpected layout");
    const int shownWidth = static_cast<int>(std::min<png_uint_32>(width, limit.width()));
    const int shownHeight = static_cast<int>(std::min<png_uint_32>(height, limit.height()));
    image =
        QImage(shownWidth, shownHeight, opaque ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888);
    if (image.isNull()) png_error(png, "no memory");
    row.resize(std::size_t{width} * 4);
    for (int y = 0; y < shownHeight; ++y) {
        png_read_row(png, row.data(), nullptr);
        std::memcpy(image.scanLine(y), row.data(), std::size_t(shownWidth) * 4);
    }
    // The rest of the file is never decoded.
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

// Any format Qt reads, asking its decoder for the shown part only (JPEG decodes just that);
// decoders that cannot clip decode the whole picture, within Qt's allocation limit.
QImage DecodeWithQt(const std::string& bytes, QSize limit) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > limit.width() || size.height() > limit.height()))
        reader.setClipRect(QRect(QPoint(0, 0), size.boundedTo(limit)));
    QImage image;
    if (!reader.read(&image)) return {};
    if (image.width() > limit.width() || image.height() > limit.height())
        image = image.copy(QRect(QPoint(0, 0), image.size().boundedTo(limit)));
    return image;
}

}  // namespace

QPixmap DecodeSkinPicture(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > kMaxSkinBytes) return {};
    QImage image;
    if (bytes.size() >= 8 &&
        png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0)
        image = DecodePngTopLeft(bytes, kSkinShownSize);
    if (image.isNull()) image = DecodeWithQt(bytes, kSkinShownSize);
    if (image.isNull()) return {};
    return QPixmap::fromImage(std::move(image));
}

QPixmap LoadSkinPicture(const LocalText& path) {
    std::string bytes;
    if (!ReadWholeFile(path, kMaxSkinBytes, bytes)) return {};
    return DecodeSkinPicture(bytes);
}

}  // namespace tavimo
