/*
 * Checks the main window two ways: built from an application state alone, and as shown by a
 * started Player. The checks cover each named control's class, rectangle, text and font against a
 * fixed table, and the idle values of the sliders, timer, list and menus. They also cover the list
 * box following later playlist changes, and the background from the built-in picture and from a
 * skin file. Each fixture test owns a temporary directory that becomes the state's file directory,
 * so a skin written there is the one the Player reads at start. The media double counts every
 * call, which shows that start-up touches nothing but the volume.
 */
#include "app/mainwindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>

#include "app/player.h"
#include "common/qt/fonts.h"
#include "common/qt/qtext.h"
#include "media/mediaplayer.h"
#include "tests/support/scripteddialogs.h"

namespace tavimo {
namespace {

// Does nothing: the start-up alone must not touch the media component.
class IdleMedia : public MediaPlayer {
public:
    // The comma operator bumps calls first and then yields the fixed result. An open made during
    // start-up would therefore fail and still raise the count the start-up test expects to stay at
    // zero.
    bool Open(const LocalText&) override { return ++calls, false; }
    void Play(std::int32_t) override { ++calls; }
    void Pause() override { ++calls; }
    void Stop() override { ++calls; }
    int GetState() override { return ++calls, 0; }
    std::int32_t GetPosition() override { return ++calls, -1; }
    std::int32_t GetLength() override { return ++calls, 0; }
    // The bar's start volume is handed over at start-up; nothing else is asked.
    void SetVolume(int left, int) override { volume = left; }
    int calls = 0;
    // Starting at -1 lets a test tell a volume of zero apart from no SetVolume call at all.
    int volume = -1;
};

class MainWindowTest : public ::testing::Test {
protected:
    // Installed once for the suite, before any window is built, so the fonts the controls ask for
    // map onto the family the layout test expects.
    static void SetUpTestSuite() { InstallFontSubstitutes(); }
    // dir is declared before state, so it exists here. SkinFile then names a path inside the
    // per-test directory, and the skin tests write their files there.
    MainWindowTest() { state.files.dir = FromQString(dir.path()); }

    template <typename T = QWidget>
    T* Control(MainWindow& w, const char* name) {
        // A missing child is logged as a non-fatal failure carrying its name, and the result is
        // still returned as nullptr.
        T* control = w.findChild<T*>(Ui(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    QTemporaryDir dir;
    AppState state;
    IdleMedia media;
    ScriptedDialogs dialogs;
};

// Every listed control must exist with exactly this class name and rectangle. Text is compared
// only where a row gives one, and pixel size 0 in a row means the window's 12-pixel default.
TEST_F(MainWindowTest, ControlsFollowTheLayoutTable) {
    MainWindow w(state);
    EXPECT_EQ(w.size(), QSize(297, 391));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.windowTitle(), Ui("Tavimo音乐播放器"));
    EXPECT_FALSE(w.windowIcon().isNull());
    struct Row {
        const char* name;
        const char* className;
        QRect geometry;
        const char* text;  // nullptr: no text to check
        int fontPixels;    // 0: the window's font
    } rows[] = {
        {"标题标签", "tavimo::TransparentLabel", {16, 4, 168, 24}, "Tavimo音乐播放器", 16},
        {"换肤标签", "tavimo::TransparentLabel", {193, 4, 32, 16}, "换肤", 16},
        {"隐藏按钮", "tavimo::PictureButton", {233, 0, 25, 18}, nullptr, 0},
        {"关闭按钮", "tavimo::PictureButton", {260, 0, 38, 18}, nullptr, 0},
        {"歌曲名标签", "tavimo::TransparentLabel", {23, 34, 248, 16}, "等待播放", 0},
        {"时间标签", "tavimo::TransparentLabel", {125, 56, 48, 24}, "00:00", 16},
        {"总时间标签", "tavimo::TransparentLabel", {256, 64, 32, 16}, "00:00", 0},
        {"歌曲进度条", "QSlider", {5, 88, 288, 16}, nullptr, 0},
        {"透明标签1", "tavimo::TransparentLabel", {200, 104, 40, 24}, "音量：", 0},
        {"音量大小", "QSlider", {200, 126, 88, 16}, nullptr, 0},
        {"上一曲按钮", "QPushButton", {35, 117, 45, 24}, "上一曲", 0},
        {"播放暂停按钮", "QPushButton", {85, 117, 45, 24}, "播放", 0},
        {"下一曲按钮", "QPushButton", {135, 117, 45, 24}, "下一曲", 0},
        {"歌词标签", "tavimo::TransparentLabel", {256, 157, 32, 24}, "歌词", 0},
        {"添加按钮", "QPushButton", {10, 160, 50, 30}, "添加", 0},
        {"删除按钮", "QPushButton", {64, 160, 50, 30}, "删除", 0},
        {"模式按钮", "QPushButton", {120, 161, 50, 30}, "模式", 0},
        {"列表框1", "QListWidget", {7, 192, 284, 192}, nullptr, 0},
    };
    // Rows whose control is missing were already reported by Control, so they are skipped rather
    // than dereferenced.
    for (const Row& row : rows) {
        QWidget* c = Control(w, row.name);
        if (!c) continue;
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(c->metaObject()->className(), row.className);
        EXPECT_EQ(c->geometry(), row.geometry);
        if (row.text) {
            // Read through the generic text property, so labels and buttons of different classes
            // are checked by the same code.
            const QVariant text = c->property("text");
            EXPECT_EQ(text.toString(), Ui(row.text));
        }
        // For example, the time label's row gives 16, so 16 is expected, while the song name row
        // gives 0, so 12 is expected.
        EXPECT_EQ(c->font().pixelSize(), row.fontPixels ? row.fontPixels : 12);
        // The Song-style font stands in for 宋体.
        EXPECT_EQ(QFontInfo(c->font()).family(), QStringLiteral("AR PL UMing CN"));
    }
}

// Progress runs 0 to 100 and starts at 0. Volume tops out at 100 and starts at 30, the value the
// start-up test later sees handed to the media.
TEST_F(MainWindowTest, StartsInTheIdleState) {
    MainWindow w(state);
    auto* progress = Control<QSlider>(w, "歌曲进度条");
    auto* volume = Control<QSlider>(w, "音量大小");
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 100);
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(volume->maximum(), 100);
    EXPECT_EQ(volume->value(), 30);
    for (QSlider* bar : {progress, volume}) {
        EXPECT_EQ(bar->pageStep(), 10);
        EXPECT_EQ(bar->singleStep(), 1);
    }
    // The named timer is built stopped, since nothing plays yet.
    EXPECT_FALSE(Control<QTimer>(w, "时钟1")->isActive());
    EXPECT_EQ(Control<QListWidget>(w, "列表框1")->selectionMode(),
              QAbstractItemView::SingleSelection);

    struct Menu {
        QMenu* menu;
        std::vector<const char*> items;
    } menus[] = {
        {w.addMenu, {"添加文件", "添加文件夹"}},
        {w.removeMenu, {"删除选中项目", "删除所有项目"}},
        {w.modeMenu, {"单曲循环", "列表循环", "顺序播放", "随机播放"}},
    };
    for (const Menu& m : menus) {
        const QList<QAction*> actions = m.menu->actions();
        // A fatal check, so a short menu stops the test before actions is indexed past its end.
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(m.items.size()));
        for (std::size_t i = 0; i < m.items.size(); ++i)
            EXPECT_EQ(actions[i]->text(), Ui(m.items[i]));
    }
    const QList<QAction*> modes = w.modeMenu->actions();
    // All four mode items are checkable, and exactly one, index 2, starts ticked.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(modes[i]->isCheckable());
        EXPECT_EQ(modes[i]->isChecked(), i == 2) << i;  // 顺序播放
    }
}

// The window exists before the songs are added, so its list must follow later playlist changes
// rather than copy the list once.
TEST_F(MainWindowTest, ListBoxMirrorsThePlaylist) {
    MainWindow w(state);
    state.playlist.AddSongEntry(Local("/音乐/第一首.mp3"));
    state.playlist.AddSongEntry("/m/b.mp3");
    state.playlist.AddSongEntry("/m/c.mp3");
    // Indexes are 1-based: removing 2 drops the b entry, leaving the first song and c, each shown
    // by file name only.
    state.playlist.RemoveSong(2);
    ASSERT_EQ(w.songList->count(), 2);
    EXPECT_EQ(w.songList->item(0)->text(), Ui("第一首.mp3"));
    EXPECT_EQ(w.songList->item(1)->text(), QStringLiteral("c.mp3"));
    state.playlist.Clear();
    EXPECT_EQ(w.songList->count(), 0);
}

// The built-in picture is 387 by 469, larger than the 297 by 391 window.
TEST_F(MainWindowTest, BuiltInPictureIsTiledUnderTheControls) {
    MainWindow w(state);
    EXPECT_EQ(w.Background().size(), QSize(387, 469));
    // The pixels laid out at build time are the picture's own, every one of them.
    const QImage drawn = w.Background().toImage().convertToFormat(QImage::Format_RGB32);
    // Both sides are converted to RGB32, so a difference in stored format alone cannot make the
    // comparison fail.
    const QImage source = QImage(QStringLiteral(TAVIMO_ASSETS_DIR "/background.png"))
                              .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(source.isNull());
    EXPECT_TRUE(drawn == source);
    // The grab renders the window with all its controls on top of the background.
    const QImage shot = w.grab().toImage();
    // Away from every control the window shows the picture's own pixels.
    const QImage picture = w.Background().toImage();
    for (QPoint p : {QPoint(150, 40), QPoint(5, 150), QPoint(290, 186)})
        EXPECT_EQ(shot.pixel(p), picture.pixel(p)) << p.x() << "," << p.y();
}

// The skin must be on disk before Start, because the test expects it applied the moment the window
// is shown.
TEST_F(MainWindowTest, StartUpCentresTheWindowAndAppliesTheDefaultSkin) {
    // A 2 x 2 picture of four colours, kept as the default skin.
    QImage tile(2, 2, QImage::Format_RGB32);
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    tile.setPixel(1, 0, qRgb(0, 255, 0));
    tile.setPixel(0, 1, qRgb(0, 0, 255));
    tile.setPixel(1, 1, qRgb(255, 255, 0));
    // Saved as BMP at the path SkinFile gives inside the fixture's temporary directory.
    ASSERT_TRUE(tile.save(QString::fromStdString(LocalToUtf8(state.files.SkinFile())), "BMP"));

    Player player(state, media, dialogs);
    player.Start({});
    MainWindow& w = player.Main();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.acceptDrops());
    // The test screen (800 wide) has no room for the docked lyrics window beside a centred main
    // window: the two are centred together, both whole on the screen.
    const QRect screen = w.screen()->availableGeometry();
    const LyricsWindow* lyrics = player.Lyrics().Window();
    ASSERT_NE(lyrics, nullptr);
    const QRect pair = w.frameGeometry().united(lyrics->frameGeometry());
    // The united frame spans 2 × 297 + 5 = 599 pixels: two 297-wide windows with a 5-pixel gap
    // between them.
    EXPECT_EQ(pair.width(), 2 * 297 + 5);
    EXPECT_TRUE(screen.contains(pair));
    // 599 is odd, so the pair's centre can sit half a pixel off the screen's; one pixel of slack
    // covers the rounding.
    EXPECT_LE(std::abs(pair.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(w.geometry().center().y() - screen.center().y()), 1);

    // With the 2 × 2 tile laid from the corner, pixel (x, y) is tile(x % 2, y % 2). So (150, 40)
    // is tile (0, 0) and (151, 41) is tile (1, 1).
    const QImage shot = w.grab().toImage();
    // The picture repeats across and down from the window's top-left corner.
    EXPECT_EQ(shot.pixel(150, 40), tile.pixel(0, 0));
    EXPECT_EQ(shot.pixel(151, 40), tile.pixel(1, 0));
    EXPECT_EQ(shot.pixel(150, 41), tile.pixel(0, 1));
    EXPECT_EQ(shot.pixel(151, 41), tile.pixel(1, 1));
    // No transport or query call reached the media, only SetVolume with the bar's 30, and no
    // message box was raised.
    EXPECT_EQ(media.calls, 0);
    EXPECT_EQ(media.volume, 30);
    EXPECT_TRUE(dialogs.messages.empty());
}

// A skin file that cannot be decoded leaves Background() null. The grab then shows the palette's
// window colour rather than any picture.
TEST_F(MainWindowTest, SkinFileThatIsNoPictureShowsThePlainColour) {
    QFile skin(QString::fromStdString(LocalToUtf8(state.files.SkinFile())));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    skin.write("this is no picture");
    skin.close();

    Player player(state, media, dialogs);
    player.Start({});
    MainWindow& w = player.Main();
    EXPECT_TRUE(w.Background().isNull());
    // Wrapped in QColor, so the grab's raw pixel and the palette colour are compared as colours.
    EXPECT_EQ(QColor(w.grab().toImage().pixel(150, 40)), w.palette().color(QPalette::Window));
}

// A multi-byte sequence and an accented letter must match QString's own UTF-8 decoding, and
// converting back must give an identical LocalText.
TEST(TextControls, LocalTextRoundTripsThroughQString) {
    const LocalText local = Local("歌词 \xF0\xA0\x80\x80 é");
    EXPECT_EQ(ToQString(local), QString::fromUtf8("歌词 \xF0\xA0\x80\x80 é"));
    EXPECT_EQ(FromQString(ToQString(local)), local);
}

}  // namespace
}  // namespace tavimo
