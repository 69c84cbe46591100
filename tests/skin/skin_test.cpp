#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "common/files.h"
#include "common/qt/qtext.h"
#include "lyricsui/lyricscontroller.h"
#include "skin/skinchooser.h"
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

}  // namespace
}  // namespace tavimo
