/*
 * Tests for the settings file and the settings dialog. The file is one line of three fields, the
 * lyrics folder, the lyric colour and the highlight colour, joined by "*+*". LoadSettings either
 * takes all three fields or keeps the folder and resets both colours. SaveSettings sets an
 * unreadable old file aside before writing. Changes in the dialog's box and colour swatches take
 * effect only on OK, which adds the folder's trailing slash, applies the values and writes the
 * file; every way of cancelling leaves the settings and the file untouched.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <climits>
#include <fstream>
#include <optional>
#include <string>

#include "common/filenames.h"
#include "common/files.h"
#include "common/qt/fonts.h"
#include "common/qt/qtext.h"
#include "lyricsui/colorswatch.h"
#include "lyricsui/settingsfile.h"
#include "lyricsui/settingswindow.h"
#include "tests/support/scripteddialogs.h"

namespace tavimo {
namespace {

// Reads a whole file with a 1 MiB cap, records a test failure if the read fails, and returns
// whatever was read.
std::string FileBytes(const LocalText& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, 1 << 20, bytes)) << path;
    return bytes;
}

class SettingsFileTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder as the program's file folder, so SettingsFile()
    // points inside it and tests share no files.
    SettingsFileTest() { files.dir = FromQString(dir.path()); }

    QTemporaryDir dir;
    ProgramFiles files;
};

// A failed load keeps the folder and resets the colours to 0 and 0xFFFFFF. That happens with no
// file, two fields, an empty third field, an empty file or an extra "*+*" in the folder, while an
// empty first field is accepted. Numbers parse leniently: out-of-range values saturate to INT_MAX
// and INT_MIN, text reads 0, " -12.9" is cut to -12, 1.5e3 gives 1500 and full-width digits count.
// A zero byte ends the text, a leading line break stays in the folder, and a file padded past 1
// MiB is ignored whole.
TEST_F(SettingsFileTest, LoadTable) {
    // Start from values that differ from both the file and the defaults, so every field that
    // the load leaves alone or resets shows.
    const Settings before{"/old/", 7, 8};
    struct Row {
        const char* what;
        std::optional<std::string> content;  // nullopt: no file
        LocalText folder;
        std::int32_t lyric, highlight;
    } rows[] = {
        {"no file", std::nullopt, "/old/", 0, 0xFFFFFF},
        {"three fields", "/music/lrc/*+*255*+*65280", "/music/lrc/", 255, 65280},
        {"empty folder field", "*+*1*+*2", "", 1, 2},
        {"empty third field", "/lrc/*+*1*+*", "/old/", 0, 0xFFFFFF},
        {"two fields", "/lrc/*+*1", "/old/", 0, 0xFFFFFF},
        {"folder containing *+*", "/a*+*b/*+*1*+*2", "/old/", 0, 0xFFFFFF},
        {"empty file", "", "/old/", 0, 0xFFFFFF},
        {"GBK folder", Local("/音乐/歌词/") + "*+*0*+*16777215", Local("/音乐/歌词/"), 0, 0xFFFFFF},
        {"huge numbers saturate", "/x/*+*99999999999*+*-99999999999", "/x/", INT_MAX, INT_MIN},
        {"no number reads 0, fraction cut", "/x/*+*abc*+* -12.9", "/x/", 0, -12},
        {"exponent and full-width digits", "/x/*+*1.5e3*+*" + Local("２５５"), "/x/", 1500, 255},
        {"text ends at a zero byte", std::string("/x/*+*1*+*2\0*+*junk", 19), "/x/", 1, 2},
        {"line break kept in the folder", "\n/x/*+*1*+*2", "\n/x/", 1, 2},
        {"oversized file is ignored", "/x/*+*1*+*2" + std::string(1 << 20, ' '), "/old/", 0,
         0xFFFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The file is removed first, so a row without content really has no file rather than the
        // previous row's.
        const LocalText path = files.SettingsFile();
        QFile::remove(ToQString(path));
        if (row.content) {
            ASSERT_TRUE(WriteFileAtomic(path, *row.content));
        }
        Settings s = before;
        LoadSettings(s, path);
        EXPECT_EQ(s.lyricsFolder, row.folder);
        EXPECT_EQ(s.lyricColor, row.lyric);
        EXPECT_EQ(s.highlightColor, row.highlight);
    }
}

// A directory under the settings file's name cannot be read as a file, so it is treated like a
// missing file: the folder is kept and the colours are reset.
TEST_F(SettingsFileTest, UnreadableEntryCountsAsNoFile) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(ToQString(Local("Tavimo音乐播放器配置文件.ini"))));
    Settings s{"/old/", 7, 8};
    LoadSettings(s, files.SettingsFile());
    EXPECT_EQ(s.lyricsFolder, "/old/");
    EXPECT_EQ(s.lyricColor, 0);
    EXPECT_EQ(s.highlightColor, 0xFFFFFF);
}

// The 2 MiB file is over the read cap, so the load flags it as rejected and resets the colours.
TEST_F(SettingsFileTest, AnUnreadableFileIsSetAsideByTheFirstSave) {
    // Far over the settings file's size cap: not ours to read, but not ours to destroy either.
    const std::string big(2 << 20, 'x');
    { std::ofstream(LocalToUtf8(files.SettingsFile()), std::ios::binary) << big; }
    Settings s{"/old/", 7, 8};
    bool rejected = false;
    LoadSettings(s, files.SettingsFile(), &rejected);
    EXPECT_TRUE(rejected);
    EXPECT_EQ(s.lyricColor, 0);
    s.lyricsFolder = "/new/";
    // The first save clears the flag and writes the new text. It moves the old file to a name
    // containing ".bad-", leaving exactly two files, and the old bytes are intact.
    ASSERT_TRUE(SaveSettings(s, files.SettingsFile(), &rejected));
    EXPECT_FALSE(rejected);
    EXPECT_EQ(FileBytes(files.SettingsFile()), "/new/*+*0*+*16777215");
    const QStringList aside = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(aside.size(), 2);
    const QString kept = aside.filter(".bad-").value(0);
    ASSERT_FALSE(kept.isEmpty());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(FromQString(dir.path() + "/" + kept), 4 << 20, bytes));
    EXPECT_EQ(bytes, big);

    // A file that is simply not there is no rejected file.
    rejected = false;
    LoadSettings(s, files.dir + "/missing.ini", &rejected);
    EXPECT_FALSE(rejected);
}

// MakeSettingsText writes the colours as signed decimals, and SaveSettings puts exactly those
// bytes on disk. Each row is loaded back over different values to prove the round trip, extremes
// such as INT_MIN and an empty folder included.
TEST_F(SettingsFileTest, SaveWritesTheExactTextAndReadsBack) {
    struct Row {
        LocalText folder;
        std::int32_t lyric, highlight;
        std::string bytes;
    } rows[] = {
        // Six bytes of folder (each Chinese character two) and the fifteen of the colours.
        {Local("/歌词/"), 0, 0xFFFFFF, Local("/歌词/") + "*+*0*+*16777215"},
        {"/music/lrc/", 255, 65280, "/music/lrc/*+*255*+*65280"},
        {"/", -1, INT_MIN, "/*+*-1*+*-2147483648"},
        {"", INT_MAX, 0, "*+*2147483647*+*0"},
    };
    // Confirms the byte count given in the first row's note.
    ASSERT_EQ(rows[0].bytes.size(), 21u);
    const LocalText path = files.SettingsFile();
    // An older, longer file is replaced whole.
    ASSERT_TRUE(WriteFileAtomic(path, std::string(100, 'x')));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        Settings saved;
        saved.lyricsFolder = row.folder;
        saved.lyricColor = row.lyric;
        saved.highlightColor = row.highlight;
        EXPECT_EQ(MakeSettingsText(saved), row.bytes);
        ASSERT_TRUE(SaveSettings(saved, path));
        EXPECT_EQ(FileBytes(path), row.bytes);
        Settings back{"/other/", 1, 2};
        LoadSettings(back, path);
        EXPECT_EQ(back.lyricsFolder, row.folder);
        EXPECT_EQ(back.lyricColor, row.lyric);
        EXPECT_EQ(back.highlightColor, row.highlight);
    }
}

// The fixture starts from folder "/old/lrc/" with red lyrics and a white highlight, so every
// change in a test shows. ScriptedDialogs takes queued colour and folder answers and records
// prompts and messages.
class SettingsWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallFontSubstitutes(); }
    SettingsWindowTest() {
        files.dir = FromQString(dir.path());
        settings = {"/old/lrc/", 0x0000FF, 0xFFFFFF};
    }

    // Reports a missing control as a failure but still returns nullptr, so the layout loop can
    // skip it.
    template <typename T = QWidget>
    T* Control(SettingsWindow& w, const char* name) {
        T* control = w.findChild<T*>(Ui(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QLineEdit* Edit(SettingsWindow& w) { return Control<QLineEdit>(w, "编辑框1"); }
    void Click(SettingsWindow& w, const char* name) { Control<QAbstractButton>(w, name)->click(); }
    bool SettingsFileExists() const { return PathExists(files.SettingsFile()); }

    QTemporaryDir dir;
    ProgramFiles files;
    Settings settings;
    ScriptedDialogs dialogs;
};

// The minimum and maximum sizes are equal, so the dialog has a fixed 390 x 239 size. The title and
// close hints are set and the minimise and maximise hints are not.
TEST_F(SettingsWindowTest, ControlsFollowTheLayoutTable) {
    SettingsWindow w(settings, files, dialogs);
    EXPECT_EQ(w.windowTitle(), Ui("设置"));
    EXPECT_TRUE(w.isModal());
    EXPECT_EQ(w.minimumSize(), QSize(390, 239));
    EXPECT_EQ(w.maximumSize(), QSize(390, 239));
    const Qt::WindowFlags flags = w.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    struct Row {
        const char* name;
        const char* className;
        QRect geometry;
        const char* text;  // nullptr: no text
    } rows[] = {
        {"标签1", "QLabel", {4, 16, 92, 24}, "指定歌词文件夹："},
        {"编辑框1", "QLineEdit", {100, 15, 224, 25}, nullptr},
        {"浏览按钮", "QPushButton", {334, 17, 30, 20}, "..."},
        {"标签2",
         "QLabel",
         {4, 48, 384, 16},
         "说明：歌词优先顺序是关联歌词 > 歌曲所在文件夹 > 指定歌词文件夹。"},
        {"标签3", "QLabel", {32, 88, 56, 24}, "歌词颜色："},
        {"歌词颜色选择器", "tavimo::ColorSwatch", {96, 88, 56, 24}, nullptr},
        {"标签4", "QLabel", {185, 88, 88, 24}, "高亮歌词颜色："},
        {"高亮歌词颜色选择器", "tavimo::ColorSwatch", {280, 88, 56, 24}, nullptr},
        {"确定按钮", "QPushButton", {112, 155, 72, 25}, "确定"},
        {"取消按钮", "QPushButton", {206, 155, 72, 25}, "取消"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* c = Control(w, row.name);
        if (!c) continue;
        // className checks each control's real type, ColorSwatch included.
        EXPECT_STREQ(c->metaObject()->className(), row.className);
        EXPECT_EQ(c->geometry(), row.geometry);
        if (!row.text) continue;
        if (auto* label = qobject_cast<QLabel*>(c)) {
            EXPECT_EQ(label->text(), Ui(row.text));
        }
        if (auto* button = qobject_cast<QAbstractButton*>(c)) {
            EXPECT_EQ(button->text(), Ui(row.text));
        }
    }
    const QFontInfo editFont(Edit(w)->font());
    EXPECT_EQ(editFont.family(), QStringLiteral("AR PL UMing CN"));
    EXPECT_EQ(editFont.pixelSize(), 16);
}

// The owner sits in the screen's top-left corner, yet the dialog is centred on the screen's
// available area to within one pixel.
TEST_F(SettingsWindowTest, OpensWithTheCurrentSettingsCentred) {
    settings.lyricsFolder = Local("/音乐/歌词/");
    // Opened over a window in the screen's corner, as the lyrics window may stand.
    QWidget owner;
    owner.setGeometry(0, 0, 297, 391);
    owner.show();
    SettingsWindow w(settings, files, dialogs, &owner);
    EXPECT_EQ(Edit(w)->text(), Ui("/音乐/歌词/"));
    auto* lyric = Control<ColorSwatch>(w, "歌词颜色选择器");
    auto* highlight = Control<ColorSwatch>(w, "高亮歌词颜色选择器");
    EXPECT_EQ(lyric->Color(), 0x0000FF);
    EXPECT_EQ(highlight->Color(), 0xFFFFFF);

    w.show();
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_LE((w.frameGeometry().center() - screen.center()).manhattanLength(), 1);

    // The swatches show their colours (0x0000FF is red).
    const QImage image = w.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(lyric->geometry().center())), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(highlight->geometry().center())), QColor(255, 255, 255));
}

// A cancelled browser (no queued answer) leaves the box as it was. Otherwise the box takes the
// chosen folder with a trailing slash removed, except when the folder is "/" alone. Browsing does
// not change the settings or write the file.
TEST_F(SettingsWindowTest, BrowseReplacesTheBoxUnlessCancelled) {
    struct Row {
        LocalText answer;  // empty: the browser is cancelled
        const char* box;
    } rows[] = {
        {"", "/old/lrc/"}, {"/music/lrc", "/music/lrc"},        {"/music/lrc/", "/music/lrc"},
        {"/", "/"},        {Local("/音乐/歌词"), "/音乐/歌词"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        ScriptedDialogs scripted;
        if (!row.answer.empty()) scripted.folderAnswers.push_back(row.answer);
        SettingsWindow w(settings, files, scripted);
        Click(w, "浏览按钮");
        ASSERT_EQ(scripted.folderPrompts.size(), 1u);
        EXPECT_EQ(scripted.folderPrompts[0], Local("请选择文件夹"));
        EXPECT_EQ(Edit(w)->text(), Ui(row.box));
    }
    EXPECT_EQ(settings.lyricsFolder, "/old/lrc/");
    EXPECT_FALSE(SettingsFileExists());
}

// On OK the box's text gets a trailing slash unless it already has one, so "" becomes "/". The box
// is updated to the stored form, and the file gets the folder followed by 255 and 16777215, the
// decimal forms of 0x0000FF and 0xFFFFFF.
TEST_F(SettingsWindowTest, OkStoresTheFolderWithItsTrailingSlashAndWritesTheFile) {
    struct Row {
        const char* box;
        const char* stored;
    } rows[] = {
        {"/music/lrc", "/music/lrc/"},
        {"", "/"},
        {"/music/lrc/", "/music/lrc/"},
        {"/音乐/歌词", "/音乐/歌词/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        SettingsWindow w(settings, files, dialogs);
        w.show();
        Edit(w)->setText(Ui(row.box));
        Click(w, "确定按钮");
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(Edit(w)->text(), Ui(row.stored));
        EXPECT_EQ(settings.lyricsFolder, Local(row.stored));
        EXPECT_EQ(FileBytes(files.SettingsFile()), Local(row.stored) + "*+*255*+*16777215");
    }
}

// A folder whose name is not UTF-8 shows approximately in the box, and is saved as itself unless
// the user edits the box.
TEST_F(SettingsWindowTest, AFolderNameThatIsNotUtf8IsSavedAsItself) {
    const LocalText gbk = FsToLocal("/\xB8\xE8\xB4\xCA/\xFF");  // 歌词 in GBK, a stray byte
    ScriptedDialogs scripted;
    scripted.folderAnswers.push_back(gbk);
    {
        SettingsWindow w(settings, files, scripted);
        Click(w, "浏览按钮");
        // The box shows the stray byte as '?', but the dialog keeps the chosen bytes, so OK stores
        // them plus the trailing slash.
        EXPECT_EQ(Edit(w)->text(), Ui("/歌词/?"));
        Click(w, "确定按钮");
        EXPECT_EQ(LocalToFs(settings.lyricsFolder), "/\xB8\xE8\xB4\xCA/\xFF/");
    }
    {
        SettingsWindow w(settings, files, scripted);  // opened again: unchanged, kept
        Click(w, "确定按钮");
        EXPECT_EQ(LocalToFs(settings.lyricsFolder), "/\xB8\xE8\xB4\xCA/\xFF/");
    }
    SettingsWindow w(settings, files, scripted);
    Edit(w)->setText(Ui("/歌词/x"));  // edited: what the box says
    Click(w, "确定按钮");
    EXPECT_EQ(settings.lyricsFolder, Local("/歌词/x/"));
}

// Each swatch click takes the next queued colour. The third click finds the queue empty, which
// cancels the picker and keeps 0x123456.
TEST_F(SettingsWindowTest, ChosenColoursAreSavedAndACancelledPickerKeepsItsColour) {
    dialogs.colorAnswers = {0x00FF00, 0x123456};
    SettingsWindow w(settings, files, dialogs);
    auto* lyric = Control<ColorSwatch>(w, "歌词颜色选择器");
    auto* highlight = Control<ColorSwatch>(w, "高亮歌词颜色选择器");
    lyric->click();
    highlight->click();
    highlight->click();  // no answer left: the picker is cancelled
    EXPECT_EQ(lyric->Color(), 0x00FF00);
    EXPECT_EQ(highlight->Color(), 0x123456);
    // Nothing applies before OK.
    EXPECT_EQ(settings.lyricColor, 0x0000FF);
    EXPECT_EQ(settings.highlightColor, 0xFFFFFF);

    Click(w, "确定按钮");
    EXPECT_EQ(settings.lyricColor, 0x00FF00);
    EXPECT_EQ(settings.highlightColor, 0x123456);
    // 65280 and 1193046 are the decimal forms of 0x00FF00 and 0x123456.
    EXPECT_EQ(FileBytes(files.SettingsFile()), "/old/lrc/*+*65280*+*1193046");
}

// Cancel, the close box and Escape all reject the dialog. The browsed folder and the picked
// colours are discarded, and no file is written.
TEST_F(SettingsWindowTest, CancelAndTheCloseBoxChangeNothing) {
    enum Way { kCancelButton, kCloseBox, kEscape };
    for (Way way : {kCancelButton, kCloseBox, kEscape}) {
        SCOPED_TRACE(way);
        ScriptedDialogs scripted;
        scripted.colorAnswers = {0x00FF00, 0x123456};
        scripted.folderAnswers = {"/elsewhere"};
        SettingsWindow w(settings, files, scripted);
        w.show();
        Click(w, "浏览按钮");
        Click(w, "歌词颜色选择器");
        Click(w, "高亮歌词颜色选择器");
        switch (way) {
            case kCancelButton:
                Click(w, "取消按钮");
                break;
            case kCloseBox:
                w.close();
                break;
            case kEscape: {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&w, &escape);
                break;
            }
        }
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(settings.lyricsFolder, "/old/lrc/");
        EXPECT_EQ(settings.lyricColor, 0x0000FF);
        EXPECT_EQ(settings.highlightColor, 0xFFFFFF);
        EXPECT_FALSE(SettingsFileExists());
    }
}

// exec() runs a modal loop, so the click is queued on a zero-delay timer to run inside it. exec
// returns Accepted for OK and Rejected for Cancel, and the OK round leaves the file written.
TEST_F(SettingsWindowTest, ExecTellsTheOpenerWhetherItSaved) {
    for (const char* button : {"确定按钮", "取消按钮"}) {
        SCOPED_TRACE(button);
        SettingsWindow w(settings, files, dialogs);
        QTimer::singleShot(0, &w, [&] { Click(w, button); });
        EXPECT_EQ(w.exec(),
                  std::string(button) == "确定按钮" ? QDialog::Accepted : QDialog::Rejected);
    }
    EXPECT_TRUE(SettingsFileExists());
}

// Appending "/missing" points SettingsFile() at a folder that does not exist, so the write fails.
// The values still apply, the dialog is still accepted, and no message is shown.
TEST_F(SettingsWindowTest, AFailedWriteStillAppliesTheValues) {
    files.dir += "/missing";
    dialogs.colorAnswers = {0x00FF00};
    SettingsWindow w(settings, files, dialogs);
    Edit(w)->setText(QStringLiteral("/music"));
    Click(w, "歌词颜色选择器");
    Click(w, "确定按钮");
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(settings.lyricsFolder, "/music/");
    EXPECT_EQ(settings.lyricColor, 0x00FF00);
    EXPECT_FALSE(PathExists(files.SettingsFile()));
    EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace tavimo
