#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "common/qt/fonts.h"
#include "common/qt/qtext.h"
#include "lyrics/lrcparser.h"
#include "lyricsui/lyricscontroller.h"
#include "tests/support/lyricsparts.h"

namespace tavimo {
namespace {

// Columns of the image that hold at least one pixel of mostly that primary colour (text is
// drawn smoothed, so few pixels have the pure colour).
int ColumnsIn(const QImage& image, const QColor& primary) {
    const auto part = [](const QColor& c, int k) {
        return k == 0 ? c.red() : k == 1 ? c.green() : c.blue();
    };
    const int k = primary.red() ? 0 : primary.green() ? 1 : 2;
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (part(c, k) > part(c, (k + 1) % 3) + 60 && part(c, k) > part(c, (k + 2) % 3) + 60) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

// The first and last columns that differ from the image's first column (the background), -1
// when none does.
std::pair<int, int> InkColumns(const QImage& image) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != image.pixel(0, y)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

class LyricDisplayTest : public ::testing::Test, protected LyricsTestParts {
protected:
    static void SetUpTestSuite() { InstallFontSubstitutes(); }

    LyricDisplayTest() : controller(Parts()) {
        settings.lyricColor = 0x0000FF;      // red
        settings.highlightColor = 0x00FF00;  // green
        main.show();
        controller.Open();
        Window().statusLabel->hide();  // as after a search that found lyrics
        media.Open("song.mp3");
        media.SetLength("song.mp3", 100000);
    }
    LyricsWindow& Window() { return *controller.Window(); }
    // The label as it is drawn over the window.
    QImage Rendered(QWidget* label) {
        return Window().grab(label->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The view at a playback position, as a timer tick shows it.
    void At(std::int32_t ms) {
        media.Play(ms);
        controller.View().ShowLyricsAt(media.GetPosition(), false);
    }
    void Load(const std::string& lrc) {
        store.Replace(ParseLyricText(Utf8ToLocal(lrc)));
        controller.View().ShowLyricsAt(media.GetPosition(), true);
    }

    LyricsController controller;
};

TEST_F(LyricDisplayTest, LongLinesShrinkThenEndInAnEllipsis) {
    LyricLabel* label = Window().lines[5];
    struct Case {
        const char* text;
        bool ellipsis;
    } cases[] = {
        {"短的一行", false},
        {"这是一行很长的中文歌词它有二十二个字那么长", false},  // 22 characters
        {"这是一行非常非常长的中文歌词，长到即使用最小的字号也放不下，所以只能在结尾省略掉一部分",
         true},
    };
    for (const Case& c : cases) {
        label->setText(Ui(c.text));
        const QFont fitted = label->FittedFont();
        const QString shown = label->ShownText();
        EXPECT_GE(fitted.pixelSize(), LyricLabel::kMinPixelSize) << c.text;
        EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(shown), label->width()) << c.text;
        if (c.ellipsis) {
            EXPECT_EQ(fitted.pixelSize(), LyricLabel::kMinPixelSize);
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << c.text;
            EXPECT_TRUE(Ui(c.text).startsWith(shown.chopped(1))) << c.text;
        } else {
            EXPECT_EQ(shown, Ui(c.text));  // every character shown
        }
        // Drawn centred, with room on both sides: nothing cut at either end.
        const auto [first, last] = InkColumns(Rendered(label));
        EXPECT_GT(first, 0) << c.text;
        EXPECT_LT(last, label->width() - 1) << c.text;
        EXPECT_LE(std::abs(first - (label->width() - 1 - last)), 8) << c.text;
    }
    label->setText(Ui("短的一行"));
    EXPECT_EQ(label->FittedFont().pixelSize(), 16);
}

TEST_F(LyricDisplayTest, LongSongNameEndsInAnEllipsis) {
    TransparentLabel name(Ui("等待播放"), &Window());
    name.setGeometry(23, 34, 248, 16);
    name.SetElideAtEnd(true);
    const QString longName = Ui("一首名字特别特别长的歌曲，长得放不进歌曲名标签里 - 演唱者.mp3");
    name.setText(longName);
    // The same as a label that shows the text cut at its end with "…".
    QLabel expected(name.fontMetrics().elidedText(longName, Qt::ElideRight, 248), &Window());
    expected.setGeometry(name.geometry());
    expected.setAlignment(name.alignment());
    EXPECT_TRUE(expected.text().endsWith(QChar(0x2026)));
    name.show();
    expected.hide();
    const QImage drawn = Rendered(&name);
    name.hide();
    expected.show();
    EXPECT_EQ(drawn, Rendered(&expected));
    name.setText(longName);
    EXPECT_EQ(name.text(), longName);  // the caption still has the whole name
}

TEST_F(LyricDisplayTest, WordTimedLineFillsFromTheLeftAsItIsSung) {
    Load("[00:10.00]<00:10.00>你好 <00:11.00>世界 <00:12.00>再见<00:13.00>\r\n[00:20.00]下一行");
    LyricLabel* current = Window().lines[5];
    const QColor green(0, 255, 0), red(255, 0, 0);
    int lastGreen = -1;
    for (const int at : {10000, 10500, 11000, 11500, 12000, 12500, 13000}) {
        At(at);
        const QImage image = Rendered(current);
        const int greens = ColumnsIn(image, green);
        if (at == 10000) {
            EXPECT_EQ(greens, 0);  // nothing sung yet
        } else {
            EXPECT_GT(greens, lastGreen) << at;
        }
        if (at < 13000) {
            EXPECT_GT(ColumnsIn(image, red), 0) << at;
        }
        lastGreen = greens;
        EXPECT_TRUE(controller.View().FillsWords());
    }
    EXPECT_EQ(ColumnsIn(Rendered(current), red), 0);  // all sung: the whole line is green

    // A line without word tags is drawn whole in the highlight colour at once.
    At(20000);
    EXPECT_FALSE(controller.View().FillsWords());
    EXPECT_FALSE(current->HasWordFill());
    EXPECT_GT(ColumnsIn(Rendered(current), green), 0);
    EXPECT_EQ(ColumnsIn(Rendered(current), red), 0);
}

TEST_F(LyricDisplayTest, WordFillRepaintsOnlyWhenItMoves) {
    Load("[00:10.00]<00:10.00>一 <00:20.00>二\r\n[00:30.00]x");
    LyricLabel* current = Window().lines[5];
    At(10000);
    const int before = current->FillWidth();
    EXPECT_EQ(before, 0);
    At(10001);  // far less than a pixel of a ten-second word
    EXPECT_EQ(current->FillWidth(), before);
    At(15000);
    EXPECT_GT(current->FillWidth(), before);
}

TEST_F(LyricDisplayTest, LabelsDrawTheSkinUnderThemselvesAsTheWindowDoes) {
    // A picture smaller than the window, so that it tiles, with see-through pixels over the
    // face colour.
    QImage picture(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) % 256, x % 5 == 0 ? 0 : 255));
    }
    Window().SetBackground(QPixmap::fromImage(picture));
    Load("[00:01.00]第一行\r\n[00:02.00]<00:02.00>你好 <00:03.00>世界\r\n[00:04.00]第三行");
    At(2500);
    controller.View().SetOutline(true);
    TransparentLabel plain(Ui("03:25"), &Window());
    plain.setGeometry(100, 10, 48, 24);
    plain.SetOwnBackground(true);
    plain.show();
    for (TransparentLabel* label : std::initializer_list<TransparentLabel*>{
             Window().lines[4], Window().lines[5], Window().lines[6], Window().lines[10], &plain}) {
        ASSERT_TRUE(label->testAttribute(Qt::WA_OpaquePaintEvent));
        const QImage own = Rendered(label);
        label->SetOwnBackground(false);  // drawn over the window's own painting instead
        EXPECT_EQ(own, Rendered(label)) << label->text().toStdString();
        label->SetOwnBackground(true);
    }
}

TEST_F(LyricDisplayTest, LinesPassingThroughTheLabelsFitEachLabel) {
    LyricLabel* wide = Window().lines[0];
    LyricLabel* narrow = Window().lines[1];
    narrow->resize(140, narrow->height());
    const QString a = Ui("这是一行很长的中文歌词它有二十二个字那么长");
    const QString b = Ui("短的一行");
    wide->setText(a);
    narrow->setText(b);
    ASSERT_LT(wide->FittedFont().pixelSize(), 16);  // 22 characters need a smaller size
    EXPECT_EQ(narrow->FittedFont().pixelSize(), 16);
    // The texts change places: each label shows the other's text, fitted to its own width
    // and font.
    wide->setText(b);
    narrow->setText(a);
    EXPECT_EQ(wide->ShownText(), b);
    EXPECT_EQ(wide->FittedFont().pixelSize(), 16);
    EXPECT_EQ(narrow->FittedFont().pixelSize(), LyricLabel::kMinPixelSize);
    EXPECT_TRUE(narrow->ShownText().endsWith(QChar(0x2026)));
    QFont larger = wide->font();
    larger.setPixelSize(24);
    narrow->setFont(larger);
    narrow->resize(280, narrow->height());
    narrow->setText(b);
    EXPECT_EQ(narrow->FittedFont().pixelSize(), 24);
}

}  // namespace
}  // namespace tavimo
