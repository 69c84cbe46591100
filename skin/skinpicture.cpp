#include "skin/skinpicture.h"

#include <png.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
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

// The top-left part of a PNG, read row by row: one row of the full width is all the memory
// beyond the result. A non-interlaced one is decoded only down to the rows shown; an interlaced
// one is read pass by pass (each pass a smaller picture of every few rows and columns) and only
// the pixels shown are kept. A null image when the data is no PNG libpng can read.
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
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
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
    if (!interlaced) {
        for (int y = 0; y < shownHeight; ++y) {
            png_read_row(png, row.data(), nullptr);
            std::memcpy(image.scanLine(y), row.data(), std::size_t(shownWidth) * 4);
        }
    }
    // Without libpng's interlace handling each row read is one row of the current pass; libpng
    // passes over empty passes, and so must we. Every pass covers rows below the part shown, so
    // all but the last are read to their end.
    for (int pass = 0; interlaced && pass < 7; ++pass) {
        const png_uint_32 passWidth = PNG_PASS_COLS(width, pass);
        const png_uint_32 passHeight = PNG_PASS_ROWS(height, pass);
        if (passWidth == 0 || passHeight == 0) continue;
        const int rowStep = 1 << PNG_PASS_ROW_SHIFT(pass), colStep = 1 << PNG_PASS_COL_SHIFT(pass);
        int y = PNG_PASS_START_ROW(pass);
        for (png_uint_32 i = 0; i < passHeight; ++i, y += rowStep) {
            if (pass == 6 && y >= shownHeight) break;
            png_read_row(png, row.data(), nullptr);
            if (y >= shownHeight) continue;
            auto* out = image.scanLine(y);
            for (int x = PNG_PASS_START_COL(pass), at = 0; x < shownWidth; x += colStep, at += 4)
                std::memcpy(out + std::size_t(x) * 4, row.data() + at, 4);
        }
    }
    // The rest of the file is never decoded.
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

// The top-left part of a GIF's first picture, decoded only as far as the rows shown (all of its
// data for an interlaced one, yet never more memory than the part shown). Qt's GIF reader
// decodes the whole screen at once, which a large GIF takes past any sensible memory limit. A
// null image when the data is no GIF it can read.
QImage DecodeGifTopLeft(const std::string& bytes, QSize limit) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t pos = 13;
    if (n < pos || (std::memcmp(d, "GIF87a", 6) != 0 && std::memcmp(d, "GIF89a", 6) != 0))
        return {};
    const auto u16 = [d](std::size_t at) { return d[at] | (d[at + 1] << 8); };
    const int screenW = u16(6), screenH = u16(8);
    std::vector<QRgb> globalColours;
    if (d[10] & 0x80) {
        const std::size_t count = std::size_t{2} << (d[10] & 7);
        if (pos + 3 * count > n) return {};
        for (std::size_t i = 0; i < count; ++i)
            globalColours.push_back(qRgb(d[pos + 3 * i], d[pos + 3 * i + 1], d[pos + 3 * i + 2]));
        pos += 3 * count;
    }
    int transparent = -1;
    while (pos < n && d[pos] == 0x21) {  // extensions before the first picture
        if (pos + 2 > n) return {};
        const unsigned label = d[pos + 1];
        pos += 2;
        if (label == 0xF9 && pos + 5 <= n && d[pos] == 4 && (d[pos + 1] & 1))
            transparent = d[pos + 4];
        while (pos < n && d[pos] != 0) pos += 1 + d[pos];
        ++pos;
    }
    if (pos + 10 > n || d[pos] != 0x2C) return {};
    const int left = u16(pos + 1), top = u16(pos + 3), frameW = u16(pos + 5), frameH = u16(pos + 7);
    const unsigned flags = d[pos + 9];
    pos += 10;
    std::vector<QRgb> colours = globalColours;
    if (flags & 0x80) {
        const std::size_t count = std::size_t{2} << (flags & 7);
        if (pos + 3 * count > n) return {};
        colours.clear();
        for (std::size_t i = 0; i < count; ++i)
            colours.push_back(qRgb(d[pos + 3 * i], d[pos + 3 * i + 1], d[pos + 3 * i + 2]));
        pos += 3 * count;
    }
    if (pos >= n || screenW == 0 || screenH == 0 || frameW == 0 || frameH == 0) return {};
    const int minCodeSize = d[pos++];
    if (minCodeSize < 2 || minCodeSize > 8) return {};

    QImage image(std::min(screenW, limit.width()), std::min(screenH, limit.height()),
                 QImage::Format_ARGB32);
    if (image.isNull()) return {};
    image.fill(Qt::transparent);
    const bool interlaced = flags & 0x40;
    // The frame's rows in the order they are stored.
    int pass = 0, y = 0, x = 0;
    const int passStart[4] = {0, 4, 2, 1}, passStep[4] = {8, 8, 4, 2};
    const auto nextRow = [&] {
        x = 0;
        if (!interlaced) return ++y < frameH;
        y += passStep[pass];
        while (y >= frameH && ++pass < 4) y = passStart[pass];
        return pass < 4;
    };
    const int lastRowShown = image.height() - 1 - top;  // in frame rows
    const auto put = [&](int index) {
        const int sx = left + x, sy = top + y;
        if (sx < image.width() && sy < image.height() && index != transparent &&
            index < static_cast<int>(colours.size()))
            reinterpret_cast<QRgb*>(image.scanLine(sy))[sx] = colours[index];
        if (++x < frameW) return true;
        // Non-interlaced rows come in order: stop below the part shown.
        return nextRow() && (interlaced || y <= lastRowShown);
    };

    // LZW over the data sub-blocks.
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<std::uint16_t> prefix(4096);
    std::vector<std::uint8_t> suffix(4096), stack;
    stack.reserve(4096);
    int codeSize = minCodeSize + 1, next = end + 1, previous = -1;
    std::uint8_t firstOfPrevious = 0;
    unsigned bits = 0, bitCount = 0;
    std::size_t blockLeft = 0;
    for (int i = 0; i < clear; ++i) suffix[i] = static_cast<std::uint8_t>(i);
    while (true) {
        while (bitCount < static_cast<unsigned>(codeSize)) {
            if (blockLeft == 0) {
                if (pos >= n || d[pos] == 0) return image;  // data ended: show what came
                blockLeft = d[pos++];
            }
            if (pos >= n) return image;
            bits |= static_cast<unsigned>(d[pos++]) << bitCount;
            bitCount += 8;
            --blockLeft;
        }
        const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        if (code == end) return image;
        int walk = code;
        if (previous < 0) {
            if (code >= clear) return image;  // damaged: show what came
            firstOfPrevious = static_cast<std::uint8_t>(code);
            previous = code;
            if (!put(code)) return image;
            continue;
        }
        stack.clear();
        if (code >= next) {
            if (code > next) return image;
            stack.push_back(firstOfPrevious);
            walk = previous;
        }
        while (walk >= clear) {
            stack.push_back(suffix[walk]);
            walk = prefix[walk];
        }
        stack.push_back(static_cast<std::uint8_t>(walk));
        firstOfPrevious = static_cast<std::uint8_t>(walk);
        if (next < 4096) {
            prefix[next] = static_cast<std::uint16_t>(previous);
            suffix[next] = firstOfPrevious;
            ++next;
            if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
        }
        previous = code;
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if (!put(*it)) return image;
        }
    }
}

// The top-left part of a BMP (1, 4 or 8 bits with a palette, the last two also run-length
// coded; 16, 24 or 32 bits, with or without bit masks; stored bottom-up or top-down), keeping
// only the rows and columns shown. Qt's reader decodes the whole picture. A null image for
// anything else, which is left to Qt, and for data cut short before the part shown.
QImage DecodeBmpTopLeft(const std::string& bytes, QSize limit) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const auto u32 = [d](std::size_t at) {
        return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 |
               std::uint32_t(d[at + 2]) << 16 | std::uint32_t(d[at + 3]) << 24;
    };
    if (n < 70 || bytes.compare(0, 2, "BM") != 0) return {};
    const std::uint32_t dataOffset = u32(10), headerSize = u32(14), compression = u32(30);
    const std::int64_t width = std::int32_t(u32(18)), signedHeight = std::int32_t(u32(22));
    const unsigned bits = d[28] | (d[29] << 8);
    const std::int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
    const bool palettised = bits == 1 || bits == 4 || bits == 8;
    const bool masked = compression == 3 && (bits == 16 || bits == 32);
    const bool runs = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
    if (headerSize < 40 || headerSize > n - 14 || width <= 0 || height <= 0 ||
        (!(compression == 0 && (palettised || bits == 16 || bits == 24 || bits == 32)) && !masked &&
         !runs))
        return {};
    if (runs && signedHeight < 0) return {};  // no such BMP
    // Each channel's mask: its lowest bit and its width.
    std::uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0};
    if (bits == 16) masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
    if (masked) {
        for (int c = 0; c < 3; ++c) masks[c] = u32(54 + 4 * c);
        if (headerSize >= 56) masks[3] = u32(66);
    }
    std::vector<QRgb> colours;
    if (palettised) {
        const std::uint32_t used = u32(46);
        const std::size_t count = used == 0 || used > (1u << bits) ? 1u << bits : used;
        const std::size_t at = 14 + headerSize;
        for (std::size_t i = 0; i < count && at + 4 * i + 3 < n; ++i)
            colours.push_back(qRgb(d[at + 4 * i + 2], d[at + 4 * i + 1], d[at + 4 * i]));
        colours.resize(std::size_t{1} << bits, qRgb(0, 0, 0));
    }
    const auto channel = [](std::uint32_t value, std::uint32_t mask) -> int {
        if (mask == 0) return 0xFF;
        int shift = 0, width = 0;
        while (!(mask >> shift & 1)) ++shift;
        while (shift + width < 32 && (mask >> (shift + width) & 1)) ++width;
        const std::uint32_t v = (value & mask) >> shift;
        return width >= 8 ? int(v >> (width - 8)) : int(v << (8 - width));  // as Qt scales
    };
    const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
    if (stride > n) return {};  // and so no row's offset can overflow
    const int shownWidth = int(std::min<std::int64_t>(width, limit.width()));
    const int shownHeight = int(std::min<std::int64_t>(height, limit.height()));
    const std::uint64_t shownBytes = (std::uint64_t(shownWidth) * bits + 7) / 8;
    QImage image(shownWidth, shownHeight, masks[3] ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return {};
    if (runs) {
        // Run-length data, streamed: the rows shown are stored last, so all of it is read, and
        // only the pixels shown are kept. Pixels the data skips keep the first colour.
        image.fill(colours[0]);
        std::size_t pos = dataOffset;
        std::int64_t x = 0, row = height - 1;  // the picture's row, counted from the top
        // `count` pixels whose indexes index(i) gives, at x onwards.
        const auto put = [&](unsigned count, auto index) {
            if (row >= 0 && row < shownHeight) {
                auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(row)));
                for (unsigned i = 0; i < count && x + i < shownWidth; ++i)
                    out[x + i] = colours[index(i)];
            }
            x += count;
        };
        while (pos + 1 < n && row >= 0) {
            const unsigned count = d[pos], value = d[pos + 1];
            pos += 2;
            if (count > 0) {
                put(count, [&](unsigned i) {
                    return bits == 8 ? value : i % 2 ? value & 15 : value >> 4;
                });
            } else if (value == 0) {  // end of the row
                x = 0;
                --row;
            } else if (value == 1) {  // end of the picture
                return image;
            } else if (value == 2) {  // skip right and up
                if (pos + 1 >= n) break;
                x += d[pos];
                row -= d[pos + 1];
                pos += 2;
            } else {  // `value` indexes as they are, padded to 16 bits
                const std::size_t size = bits == 8 ? value : (value + 1) / 2;
                if (pos + size > n) break;
                const unsigned char* at = d + pos;
                put(value, [&](unsigned i) {
                    return bits == 8 ? at[i] : i % 2 ? at[i / 2] & 15 : at[i / 2] >> 4;
                });
                pos += (size + 1) & ~std::size_t{1};
            }
        }
        return row < 0 ? image : QImage();  // cut short before its end
    }
    for (int y = 0; y < shownHeight; ++y) {
        const std::uint64_t at =
            dataOffset + stride * std::uint64_t(signedHeight < 0 ? y : height - 1 - y);
        if (at + shownBytes > n) return {};
        const unsigned char* row = d + at;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < shownWidth; ++x) {
            if (palettised) {
                const unsigned perByte = 8 / bits, slot = x % perByte;
                const unsigned index =
                    row[x / perByte] >> (8 - bits * (slot + 1)) & ((1u << bits) - 1);
                out[x] = colours[index];
                continue;
            }
            const unsigned char* p = row + std::size_t(x) * (bits / 8);
            const std::uint32_t value = bits == 16   ? std::uint32_t(p[0] | p[1] << 8)
                                        : bits == 24 ? std::uint32_t(p[0] | p[1] << 8 | p[2] << 16)
                                                     : u32(at + std::size_t(x) * 4);
            out[x] = qRgba(channel(value, masks[0]), channel(value, masks[1]),
                           channel(value, masks[2]), channel(value, masks[3]));
        }
    }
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
    if (image.isNull() && bytes.size() >= 10 && bytes.compare(0, 3, "GIF") == 0) {
        // Qt reads GIFs up to the window's size the same way; only larger ones need ours.
        const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
        if ((d[6] | (d[7] << 8)) > kSkinShownSize.width() ||
            (d[8] | (d[9] << 8)) > kSkinShownSize.height())
            image = DecodeGifTopLeft(bytes, kSkinShownSize);
    }
    if (image.isNull() && bytes.size() >= 26 && bytes.compare(0, 2, "BM") == 0) {
        // Likewise, Qt reads BMPs up to the window's size.
        const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::int32_t width =
            std::int32_t(d[18] | d[19] << 8 | d[20] << 16 | std::uint32_t(d[21]) << 24);
        const std::int32_t height =
            std::int32_t(d[22] | d[23] << 8 | d[24] << 16 | std::uint32_t(d[25]) << 24);
        if (width > kSkinShownSize.width() || height > kSkinShownSize.height() ||
            height < -kSkinShownSize.height())
            image = DecodeBmpTopLeft(bytes, kSkinShownSize);
    }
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
