/*
 * Tests the Qt dialog helpers: file filters rewritten in Qt's "description (patterns)" form with
 * ";;" between entries, the locale dialogs fall back to, Chinese labels on standard buttons, and
 * leading blanks in message text kept as indentation. The message box tests go through
 * WithMessageBox, which queues its check before the modal Message call so the check runs inside
 * the dialog's own event loop.
 */
#include "common/qt/qtdialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "common/programfiles.h"
#include "common/qt/fonts.h"
#include "common/qt/qtext.h"
#include "common/qt/translations.h"

namespace tavimo {
namespace {

TEST(QtDialogs, FilterShowsEachPatternOnce) {
    const struct {
        const char* filter;
        const char* expected;
    } cases[] = {
        {"图片文件（*.bmp；*.jpg；*.gif）|*.bmp;*.jpg;*.gif", "图片文件 (*.bmp *.jpg *.gif)"},
        {"MP3文件（*.mp3）|*.mp3", "MP3文件 (*.mp3)"},
        {"Songs|*.mp3", "Songs (*.mp3)"},
        // A bracket that is not at the end is part of the description.
        {"（旧）歌词|*.lrc", "（旧）歌词 (*.lrc)"},
        {"A|*.a|B（*.b）|*.b", "A (*.a);;B (*.b)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToQString(QtDialogs::QtFilter(Local(c.filter))), Ui(c.expected)) << c.filter;
    }
}

TEST(QtDialogs, DialogLanguageIsChineseWhenNoLocaleIsSet) {
    // The C locale counts as no locale set and becomes zh_CN; any named locale passes through
    // unchanged.
    EXPECT_EQ(DialogLocale(QLocale::c()).name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(DialogLocale(QLocale(QStringLiteral("en_GB"))).name(), QStringLiteral("en_GB"));
    EXPECT_EQ(DialogLocale(QLocale(QStringLiteral("zh_TW"))).name(), QStringLiteral("zh_TW"));
}

// Runs `inspect` on the message box the dialogs show, then closes it with its default button.
int WithMessageBox(const LocalText& text, int flags,
                   const std::function<void(QMessageBox&)>& inspect) {
    // The zero-delay timer has to be queued before Message, because Message blocks in the modal
    // loop until the box closes; the by-reference captures stay valid for that whole time.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        inspect(*box);
        box->done(QMessageBox::Ok);
    });
    QtDialogs dialogs;
    return dialogs.Message(text, Local("标题"), flags);
}

TEST(QtDialogs, StandardButtonsSpeakChinese) {
    // Without the installed translations the buttons would keep their untranslated labels, so the
    // test stops here.
    ASSERT_TRUE(InstallQtTranslations(QLocale(QLocale::Chinese, QLocale::China)))
        << "Qt's Chinese translations are missing (qt6-translations-l10n)";
    QStringList texts;
    WithMessageBox(Local("问题"), kMbYesNo, [&](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons()) texts << button->text();
    });
    // Sorted so the comparison does not depend on the order in which the style lays out the
    // buttons.
    texts.sort();
    EXPECT_EQ(texts, QStringList({Ui("否(&N)"), Ui("是(&Y)")}));
}

// The left edge of the ink in each band of rows of a grabbed label.
int InkLeft(const QImage& image, int top, int bottom) {
    // Paper is the rightmost pixel of the band's top row. A pixel is ink when its gray is more
    // than 80 below the paper's. Each hit narrows the inner loop, and the result is image.width()
    // when there is no ink at all.
    const QRgb paper = image.pixel(image.width() - 1, top);
    int left = image.width();
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < left; ++x)
            if (qGray(image.pixel(x, y)) < qGray(paper) - 80) left = x;
    return left;
}

TEST(QtDialogs, MessageTextKeepsItsIndents) {
    InstallFontSubstitutes();
    // Four blanks are two Chinese characters wide in the Song font; the second line has none.
    QImage image;
    int lineHeight = 0;
    WithMessageBox(Local("    一二三四\r\n一二三四五六"), kMbOk, [&](QMessageBox& box) {
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        image = label->grab().toImage();
        lineHeight = label->fontMetrics().lineSpacing();
    });
    ASSERT_FALSE(image.isNull());
    // Assumes the two lines are centred vertically in the label: height 60 and line spacing 20
    // give top 10.
    const int top = (image.height() - 2 * lineHeight) / 2;
    const int first = InkLeft(image, top, top + lineHeight);
    const int second = InkLeft(image, top + lineHeight, top + 2 * lineHeight);
    const int cjk = QFontMetrics(SongFont(12)).horizontalAdvance(Ui("一"));
    // With cjk = 16 the indented first line must start 32 pixels right of the second, give or take
    // 2.
    EXPECT_NEAR(first - second, 2 * cjk, 2) << first << " " << second;
}

}  // namespace
}  // namespace tavimo
