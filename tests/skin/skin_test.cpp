#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <random>

#include "common/files.h"
#include "common/qt/qtext.h"
#include "lyricsui/lyricscontroller.h"
#include "skin/skinchooser.h"
#include "skin/skinpicture.h"
#include "tests/support/lyricsparts.h"

namespace tavimo {
namespace {

class SkinTest : public ::testing::Test, protected LyricsTestParts {
protected:
    SkinTest()
        : lyrics(Parts()),
          chooser(
              main, [this]() -> SkinnedWindow* { return lyrics.Window(); }, dialogs, files) {
        files.dir = FromQString(dir.path());
        main.SetBackground(QPixmap(8, 8));
        main.show();
        // A 2 x 2 picture of four colours.
        tile = QImage(2, 2, QImage::Format_RGB32);
        tile.setPixel(0, 0, qRgb(255, 0, 0));
        tile.setPixel(1, 0, qRgb(0, 255, 0));
        tile.setPixel(0, 1, qRgb(0, 0, 255));
        tile.setPixel(1, 1, qRgb(255, 255, 0));
    }

    LocalText Save(const QImage& image, const char* name, const char* format) {
        const QString path = dir.path() + "/" + name;
        EXPECT_TRUE(image.save(path, format));
        return FromQString(path);
    }
    static std::string Bytes(const LocalText& path) {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(path, 1 << 30, bytes));
        return bytes;
    }
    // Answers the file dialog with `path` and the question with `answer`.
    void Choose(const LocalText& path, int answer) {
        dialogs.fileAnswers.push_back({path});
        dialogs.messageAnswers.push_back(answer);
        chooser.ChooseSkin();
    }
    void ExpectTiled(QWidget& window) {
        const QImage shot = window.grab().toImage();
        for (QPoint p : {QPoint(240, 70), QPoint(241, 70), QPoint(240, 71), QPoint(241, 71)})
            EXPECT_EQ(shot.pixel(p), tile.pixel(p.x() % 2, p.y() % 2)) << p.x() << "," << p.y();
    }
    void ExpectPlain(SkinnedWindow& window) {
        EXPECT_TRUE(window.Background().isNull());
        EXPECT_EQ(QColor(window.grab().toImage().pixel(240, 70)),
                  window.palette().color(QPalette::Window));
    }

    QTemporaryDir dir;
    ProgramFiles files;
    LyricsController lyrics;
    SkinChooser chooser;
    QImage tile;
};

TEST_F(SkinTest, NoChangesBothWindowsAndKeepsTheDefaultSkin) {
    ASSERT_TRUE(WriteFileAtomic(files.SkinFile(), "previous default"));
    lyrics.Open();
    Choose(Save(tile, "tile.bmp", "BMP"), kAnswerNo);
    ASSERT_EQ(dialogs.openCalls.size(), 1u);
    EXPECT_EQ(dialogs.openCalls[0].text, Local("打开图片文件"));
    EXPECT_EQ(dialogs.openCalls[0].title,
              Local("图片文件（*.bmp；*.jpg；*.gif）|*.bmp;*.jpg;*.gif"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Local("皮肤设置完成，是否设置为默认皮肤？"));
    EXPECT_EQ(dialogs.messages[0].title, Local("询问："));
    EXPECT_EQ(dialogs.messages[0].flags, kMbYesNo);
    ExpectTiled(main);
    ExpectTiled(*lyrics.Window());
    EXPECT_EQ(Bytes(files.SkinFile()), "previous default");
}

TEST_F(SkinTest, YesKeepsThePictureByteForByteAndAClosedLyricsWindowTakesItWhenOpened) {
    // Recognised by content: PNG data named .jpg.
    const LocalText picture = Save(tile, "tile.jpg", "PNG");
    Choose(picture, kAnswerYes);
    EXPECT_EQ(Bytes(files.SkinFile()), Bytes(picture));
    ExpectTiled(main);
    lyrics.Open();
    ExpectTiled(*lyrics.Window());
}

TEST_F(SkinTest, CancelChangesNothingAndAsksNothing) {
    const qint64 before = main.Background().cacheKey();
    chooser.ChooseSkin();
    EXPECT_EQ(main.Background().cacheKey(), before);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(LocalToUtf8(files.SkinFile()))));
}

TEST_F(SkinTest, DataThatIsNoPictureShowsThePlainColour) {
    const QString text = dir.path() + "/notes.bmp";
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no picture here");
    f.close();
    Choose(FromQString(text), kAnswerYes);
    ExpectPlain(main);
    EXPECT_EQ(Bytes(files.SkinFile()), "no picture here");

    // A file over the size limit is not read at all (a sparse file costs no disk).
    const QString huge = dir.path() + "/huge.bmp";
    QFile h(huge);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.close();
    ASSERT_EQ(truncate(huge.toLocal8Bit().constData(), (64 << 20) + 1), 0);
    main.SetBackground(QPixmap::fromImage(tile));
    Choose(FromQString(huge), kAnswerNo);
    ExpectPlain(main);
}

// A PNG of width × height written row by row (no image of that size is ever in memory): a
// pattern in the top-left 300 × 400, one colour elsewhere.
std::string HugePng(png_uint_32 width, png_uint_32 height, bool interlaced = false) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
        },
        [](png_structp) {});
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(std::size_t{width} * 3);
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            std::fill(row.begin(), row.end(), 0x40);
            for (png_uint_32 x = 0; y < 400 && x < 300 && x < width; ++x) {
                row[x * 3] = static_cast<png_byte>(x);
                row[x * 3 + 1] = static_cast<png_byte>(y);
                row[x * 3 + 2] = 0xC0;
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(SkinPictureTest, APictureOfAnySizeShowsItsTopLeftPart) {
    // Far above Qt's allocation limit as a whole picture.
    const QPixmap big = DecodeSkinPicture(HugePng(12000, 12000));
    ASSERT_FALSE(big.isNull());
    EXPECT_EQ(big.size(), kSkinShownSize);
    const QImage shown = big.toImage();
    for (QPoint p : {QPoint(0, 0), QPoint(17, 5), QPoint(296, 390), QPoint(299, 399)})
        EXPECT_EQ(shown.pixel(p), qRgb(p.x() & 0xFF, p.y() & 0xFF, 0xC0)) << p.x() << "," << p.y();
    EXPECT_EQ(shown.pixel(1000, 1000), qRgb(0x40, 0x40, 0x40));

    // A small picture stays whole, also when interlaced.
    for (bool interlaced : {false, true}) {
        const QImage small = DecodeSkinPicture(HugePng(320, 450, interlaced)).toImage();
        ASSERT_EQ(small.size(), QSize(320, 450)) << interlaced;
        EXPECT_EQ(small.pixel(299, 399), qRgb(299 & 0xFF, 399 & 0xFF, 0xC0)) << interlaced;
    }

    // A photo larger than the windows, through its decoder's clip rectangle.
    QImage photo(8000, 6000, QImage::Format_RGB32);
    photo.fill(qRgb(0, 0, 255));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "JPG", 50));
    photo = QImage();
    const QImage top = DecodeSkinPicture(jpeg.toStdString()).toImage();
    ASSERT_EQ(top.size(), kSkinShownSize);
    EXPECT_LT(qRed(top.pixel(100, 100)) + qGreen(top.pixel(100, 100)), 16);
    EXPECT_GT(qBlue(top.pixel(100, 100)), 240);
}

// An interlaced PNG is stored as seven smaller pictures of every few rows and columns; sizes where
// some of them are empty, or end part way through the shown part, as well as large ones, show
// what Qt shows (the largest, above Qt's limit, its pattern).
TEST(SkinPictureTest, InterlacedPngsOfAnySizeShowWhatQtShows) {
    const QSize sizes[] = {{1, 1}, {2, 3}, {5, 1}, {9, 7}, {13, 17}, {1500, 1100}, {1031, 2000}};
    for (QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const std::string png = HugePng(size.width(), size.height(), true);
        const QImage ours = DecodeSkinPicture(png).toImage();
        const QImage qt = QImage::fromData(QByteArray::fromStdString(png))
                              .copy(QRect(QPoint(0, 0), size.boundedTo(kSkinShownSize)));
        ASSERT_EQ(ours.size(), size.boundedTo(kSkinShownSize));
        ASSERT_EQ(qt.size(), ours.size());
        int differing = 0;
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x) differing += ours.pixel(x, y) != qt.pixel(x, y);
        }
        EXPECT_EQ(differing, 0);
    }
    const QImage big = DecodeSkinPicture(HugePng(6100, 6000, true)).toImage();
    ASSERT_EQ(big.size(), kSkinShownSize);
    int differing = 0;
    for (int y = 0; y < big.height(); ++y) {
        for (int x = 0; x < big.width(); ++x) {
            const QRgb expected =
                x < 300 && y < 400 ? qRgb(x & 0xFF, y & 0xFF, 0xC0) : qRgb(0x40, 0x40, 0x40);
            differing += big.pixel(x, y) != expected;
        }
    }
    EXPECT_EQ(differing, 0);
}

// A BMP of width × height pixels of `bits` each (with a 40-byte header, or a 108-byte one with an
// alpha mask when `alpha`), stored top-down when `topDown`, with bit masks when `masks`: every
// byte of the pixel data and the palette from a simple pattern.
std::string PatternBmp(int width, int height, int bits, bool topDown, bool masks, bool alpha) {
    const auto le = [](std::string& out, std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) out += static_cast<char>(v >> (8 * i));
    };
    const int headerSize = alpha ? 108 : 40;
    const int paletteSize = bits <= 8 ? 4 << bits : 0;
    const int maskSize = masks && !alpha ? 12 : 0;
    const std::uint32_t stride = (std::uint32_t(width) * bits + 31) / 32 * 4;
    const std::uint32_t offset = 14 + headerSize + maskSize + paletteSize;
    std::string out = "BM";
    le(out, offset + stride * height, 4);
    le(out, 0, 4);
    le(out, offset, 4);
    le(out, headerSize, 4);
    le(out, width, 4);
    le(out, topDown ? -height : height, 4);
    le(out, 1, 2);
    le(out, bits, 2);
    le(out, masks ? 3 : 0, 4);
    le(out, stride * height, 4);
    le(out, 2835, 4);
    le(out, 2835, 4);
    le(out, 0, 4);
    le(out, 0, 4);
    const std::uint32_t mask[4] = {bits == 16 ? 0xF800u : 0xFF000000u,
                                   bits == 16 ? 0x07E0u : 0x00FF0000u,
                                   bits == 16 ? 0x001Fu : 0x0000FF00u, alpha ? 0xFFu : 0u};
    for (int c = 0; c < (alpha ? 4 : maskSize / 4); ++c) le(out, mask[c], 4);
    if (alpha) out.append(108 - 40 - 16, '\0');  // colour space: none given
    for (int i = 0; i < paletteSize / 4; ++i) le(out, (i * 0x1F3D5Bu) & 0xFFFFFF, 4);
    for (int y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < stride; ++x)
            out += static_cast<char>((x * 7 + y * 13 + (x >> 5)) & 0xFF);
    }
    return out;
}

// BMPs larger than the windows show their top-left part as Qt shows it, in every layout.
TEST(SkinPictureTest, LargeBmpsShowWhatQtShows) {
    struct Case {
        int bits;
        bool topDown, masks, alpha;
    };
    const Case cases[] = {
        {1, false, false, false},  {4, false, false, false},  {8, false, false, false},
        {8, true, false, false},   {16, false, false, false}, {16, true, true, false},
        {24, false, false, false}, {24, true, false, false},  {32, false, false, false},
        {32, false, true, false},  {32, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, top-down " << c.topDown << ", masks "
                                        << c.masks << ", alpha " << c.alpha);
        const std::string bmp = PatternBmp(1100, 1037, c.bits, c.topDown, c.masks, c.alpha);
        // Compared as shown: premultiplied, where a transparent pixel has no colour.
        const QImage ours =
            DecodeSkinPicture(bmp).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage qt = QImage::fromData(QByteArray::fromStdString(bmp))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .copy(QRect(QPoint(0, 0), kSkinShownSize));
        ASSERT_EQ(ours.size(), kSkinShownSize);
        ASSERT_EQ(qt.size(), kSkinShownSize);
        int differing = 0;
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x) differing += ours.pixel(x, y) != qt.pixel(x, y);
        }
        EXPECT_EQ(differing, 0);
    }
    // Above Qt's limit, the pattern itself (the rows shown are stored last).
    const QImage ours = DecodeSkinPicture(PatternBmp(8000, 6000, 8, false, false, false)).toImage();
    ASSERT_EQ(ours.size(), kSkinShownSize);
    int differing = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const std::uint32_t index = (x * 7 + (5999 - y) * 13 + (x >> 5)) & 0xFF;
            differing += ours.pixel(x, y) != (0xFF000000u | ((index * 0x1F3D5Bu) & 0xFFFFFF));
        }
    }
    EXPECT_EQ(differing, 0);
}

// A run-length BMP (8 bits, or 4 when `bits` is 4) of width × height: runs and literal stretches
// in every row, and one jump (right and up) over pixels it leaves unset.
std::string RunLengthBmp(int width, int height, int bits) {
    std::string bmp = PatternBmp(width, height, bits, false, false, false);
    const std::uint32_t offset = 14 + 40 + (4 << bits);
    bmp.resize(offset);
    bmp[30] = static_cast<char>(bits == 8 ? 1 : 2);
    const int mask = (1 << bits) - 1;
    const auto pixel = [mask](int x, int row) {
        return ((x / 11) % 3 == 0 ? x * 5 + row : x / 11 + row) & mask;
    };
    const auto pack = [bits](int v) { return static_cast<char>(bits == 8 ? v : v << 4 | v); };
    for (int row = 0; row < height; ++row) {
        int x = 0;
        if (row == height - 4) {  // jump 10 right and 1 up, into the third row shown
            bmp += std::string("\0\2\12\1", 4);
            ++row;
            x = 10;
        }
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 255 && pixel(x + run, row) == pixel(x, row)) ++run;
            if (run >= 3 || width - x < 3) {
                bmp += static_cast<char>(run);
                bmp += pack(pixel(x, row));
                x += run;
                continue;
            }
            const int literal = std::min(width - x, 7);
            if (literal < 3) continue;
            std::string bytes;
            for (int i = 0; i < literal; ++i) {
                if (bits == 8)
                    bytes += static_cast<char>(pixel(x + i, row));
                else if (i % 2 == 0)
                    bytes += static_cast<char>(pixel(x + i, row) << 4);
                else
                    bytes.back() = static_cast<char>(bytes.back() | pixel(x + i, row));
            }
            if (bytes.size() % 2) bytes += '\0';
            bmp += '\0';
            bmp += static_cast<char>(literal);
            bmp += bytes;
            x += literal;
        }
        bmp += std::string("\0\0", 2);
    }
    bmp += std::string("\0\1", 2);
    const std::uint32_t size = bmp.size();
    for (int i = 0; i < 4; ++i) bmp[2 + i] = static_cast<char>(size >> (8 * i));
    return bmp;
}

TEST(SkinPictureTest, LargeRunLengthBmpsShowWhatQtShows) {
    for (int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        const std::string bmp = RunLengthBmp(1100, 1040, bits);
        const QImage ours = DecodeSkinPicture(bmp).toImage();
        const QImage qt = QImage::fromData(QByteArray::fromStdString(bmp))
                              .copy(QRect(QPoint(0, 0), kSkinShownSize));
        ASSERT_EQ(ours.size(), kSkinShownSize);
        ASSERT_EQ(qt.size(), kSkinShownSize);
        // Qt leaves the pixels the jump skips undefined (they differ from run to run); ours
        // have the first colour, checked below.
        int differing = 0;
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x)
                differing += !(y == 3 || (y == 2 && x < 10)) && ours.pixel(x, y) != qt.pixel(x, y);
        }
        EXPECT_EQ(differing, 0);

        // Above Qt's limit, the pattern itself; the rows shown are stored last.
        const int height = 4000;
        const QImage huge = DecodeSkinPicture(RunLengthBmp(9000, height, bits)).toImage();
        ASSERT_EQ(huge.size(), kSkinShownSize);
        differing = 0;
        for (int y = 0; y < huge.height(); ++y) {
            for (int x = 0; x < huge.width(); ++x) {
                const int row = height - 1 - y, mask = (1 << bits) - 1;
                const bool unset = y == 3 || (y == 2 && x < 10);
                const std::uint32_t index =
                    unset ? 0 : ((x / 11) % 3 == 0 ? x * 5 + row : x / 11 + row) & mask;
                differing += huge.pixel(x, y) != (0xFF000000u | ((index * 0x1F3D5Bu) & 0xFFFFFF));
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// Damaged large BMPs (cut short, bytes changed) never crash or read out of bounds
// (the sanitizer build checks).
TEST(SkinPictureTest, DamagedLargeBmpsAreHarmless) {
    std::vector<std::string> bmps = {RunLengthBmp(1100, 1030, 8), RunLengthBmp(1100, 1030, 4)};
    for (int bits : {1, 8, 16, 24, 32})
        bmps.push_back(PatternBmp(1030, 1030, bits, bits == 8, bits == 16, bits == 32));
    std::mt19937 random(15);
    for (const std::string& bmp : bmps) {
        const bool runs = bmp[30] != 0 && bmp[28] <= 8;
        for (int n = 0; n < 60; ++n) {
            std::string bytes = bmp.substr(0, n < 20 ? random() % bmp.size() : bmp.size());
            // The header, and for run lengths anywhere in the runs too.
            for (int k = 0; k < 3 && n >= 20; ++k)
                bytes[random() % (runs && k > 0 ? bytes.size() : 160)] =
                    static_cast<char>(random());
            const QPixmap shown = DecodeSkinPicture(bytes);
            EXPECT_TRUE(shown.width() <= kSkinShownSize.width() &&
                        shown.height() <= kSkinShownSize.height())
                << int(bmp[28]) << " " << n;
        }
    }
}

// A GIF of width × height whose pixel (x, y) has colour index pixel(x, y) (0-127), written
// without compression: each pixel is a code of its own, with a clear code often enough that codes
// stay 8 bits wide. The palette's entry i is (2i, 255 - 2i, 7); index 5 is transparent.
template <typename Pixel>
std::string PlainGif(int width, int height, bool interlaced, Pixel pixel) {
    std::string out = "GIF89a";
    const auto u16 = [&out](int v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    u16(width);
    u16(height);
    out += '\x86';  // a global table of 128 colours
    out += '\0';
    out += '\0';
    for (int i = 0; i < 128; ++i) {
        out += static_cast<char>(2 * i);
        out += static_cast<char>(255 - 2 * i);
        out += '\x07';
    }
    out += std::string("\x21\xF9\x04\x01\0\0\x05\0", 8);  // index 5 is transparent
    out += '\x2C';
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    out += interlaced ? '\x40' : '\0';
    out += '\x07';  // codes start at 8 bits: clear = 128, end = 129
    std::string codes;
    int sinceClear = 0;
    const auto write = [&](int code) { codes += static_cast<char>(code); };
    std::vector<int> order;
    if (interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int y = start[pass]; y < height; y += step[pass]) order.push_back(y);
        }
    } else {
        for (int y = 0; y < height; ++y) order.push_back(y);
    }
    for (int y : order) {
        for (int x = 0; x < width; ++x) {
            if (sinceClear == 0) write(128);
            write(pixel(x, y));
            if (++sinceClear == 100) sinceClear = 0;
        }
    }
    write(129);
    for (std::size_t i = 0; i < codes.size(); i += 255) {
        const std::string block = codes.substr(i, 255);
        out += static_cast<char>(block.size());
        out += block;
    }
    out += '\0';
    out += '\x3B';
    return out;
}

TEST(SkinPictureTest, LargeGifsShowTheirTopLeftPartAsSmallOnesShowWhole) {
    const auto pattern = [](int x, int y) { return (x + 3 * y) % 128; };
    const auto colour = [](int index) {
        return index == 5 ? 0u : qRgb(2 * index, 255 - 2 * index, 7);
    };
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        // 36 megapixels: over Qt's allocation limit as a whole.
        const QImage big = DecodeSkinPicture(PlainGif(6000, 6000, interlaced, pattern)).toImage();
        ASSERT_EQ(big.size(), kSkinShownSize);
        // A small one through Qt, for comparison: the same pixels.
        const QImage small = DecodeSkinPicture(PlainGif(300, 200, interlaced, pattern)).toImage();
        ASSERT_EQ(small.size(), QSize(300, 200));
        for (QPoint p :
             {QPoint(0, 0), QPoint(1, 0), QPoint(5, 0), QPoint(13, 7), QPoint(299, 199)}) {
            EXPECT_EQ(big.pixel(p), colour(pattern(p.x(), p.y()))) << p.x() << "," << p.y();
            EXPECT_EQ(small.pixel(p), big.pixel(p)) << p.x() << "," << p.y();
        }
        EXPECT_EQ(big.pixel(1023, 1023), colour(pattern(1023, 1023)));
    }
}

// A GIF compressed as encoders do (ffmpeg's), larger than the part shown: its top-left part as
// Qt shows the whole picture.
TEST(SkinPictureTest, ACompressedLargeGifShowsWhatQtShows) {
    QTemporaryDir dir;
    const QString gif = dir.path() + "/test.gif";
    const std::string command =
        "ffmpeg -v error -f lavfi -i testsrc2=size=2000x1500 -frames:v 1 -y '" + gif.toStdString() +
        "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    QFile file(gif);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QImage ours = DecodeSkinPicture(bytes.toStdString()).toImage();
    const QImage qt = QImage::fromData(bytes).copy(QRect(QPoint(0, 0), kSkinShownSize));
    ASSERT_EQ(ours.size(), kSkinShownSize);
    int differing = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) differing += ours.pixel(x, y) != qt.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

// Damaged large GIFs (cut short, bytes changed anywhere) never crash or read out of bounds (the
// sanitizer build checks), and show at most the part shown.
TEST(SkinPictureTest, DamagedLargeGifsAreHarmless) {
    const std::string gif = PlainGif(1500, 1200, false, [](int x, int y) { return (x ^ y) % 128; });
    std::mt19937 random(15);
    for (int n = 0; n < 300; ++n) {
        std::string bytes = gif.substr(0, n < 100 ? random() % gif.size() : gif.size());
        for (int k = 0; k < 3 && n >= 100; ++k) {
            // Most of the header and the tables are in the first kilobyte.
            const std::size_t at = k == 0 ? random() % 1024 : random() % bytes.size();
            bytes[at] = static_cast<char>(random());
        }
        const QPixmap shown = DecodeSkinPicture(bytes);
        EXPECT_TRUE(shown.width() <= kSkinShownSize.width() &&
                    shown.height() <= kSkinShownSize.height())
            << n;
    }
}

TEST(SkinPictureTest, BombsAndDamagedPicturesShowNothing) {
    std::string png = HugePng(400, 400);
    const std::string interlaced = HugePng(1500, 1200, true);
    // A header claiming a picture of a million by a million pixels, with the data of the small one.
    std::string claim = png;
    const unsigned char million[4] = {0x00, 0x0F, 0x42, 0x40};
    std::memcpy(claim.data() + 16, million, 4);
    std::memcpy(claim.data() + 20, million, 4);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(claim.data() + 12), 17);
    for (int i = 0; i < 4; ++i) claim[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
    const std::string cases[] = {
        claim,
        png.substr(0, png.size() / 2),  // cut short in the middle of its rows
        png.substr(0, 40),
        interlaced.substr(0, interlaced.size() / 3),    // cut short in its third pass
        interlaced.substr(0, interlaced.size() - 100),  // cut short in its last pass
        std::string("\x89PNG\r\n\x1a\n", 8),
    };
    for (const std::string& bytes : cases) EXPECT_TRUE(DecodeSkinPicture(bytes).isNull());
}

}  // namespace
}  // namespace tavimo
