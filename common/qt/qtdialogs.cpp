/*
 * Adapts the program's Dialogs calls to Qt's standard dialogs. Texts go to QString and come back
 * as local text, chosen paths are mapped back to the file's own bytes through LocalPathFromQt, a
 * filter of "desc|patterns" pairs is rewritten in Qt's form, and colours are converted between a
 * packed integer and QColor.
 */
#include "common/qt/qtdialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "common/programfiles.h"
#include "common/qt/fonts.h"
#include "common/qt/qtext.h"
#include "common/qt/qtpaths.h"

namespace tavimo {

namespace {

// "图片文件（*.bmp；*.jpg）" without its bracketed pattern note: Qt's dialog shows the patterns
// after the description itself, and the note would show them a second time.
LocalText WithoutPatternNote(const LocalText& description) {
    const LocalText open = Local("（");
    const LocalText close = Local("）");
    // Only a description that ends in the full-width closing bracket is trimmed; anything else is
    // returned as given.
    if (description.size() < close.size() ||
        description.compare(description.size() - close.size(), close.size(), close) != 0)
        return description;
    std::size_t start = LocalText::npos;
    // Keeps the last opening bracket found, so "图片（大）文件（*.bmp）" loses only its final note.
    for (std::size_t at = FindText(description, open); at != LocalText::npos;
         at = FindText(description, open, at + open.size()))
        start = at;
    // A description that is nothing but the note stays whole, so the entry still has a name.
    if (start == LocalText::npos || start == 0) return description;
    return LeftBytes(description, start);
}

}  // namespace

LocalText QtDialogs::QtFilter(const LocalText& filter) {
    const std::vector<LocalText> parts = SplitText(filter, "|");
    LocalText out;
    // Pieces alternate description and patterns, and an odd last piece is dropped. Example:
    // "图片文件（*.bmp；*.jpg）|*.bmp;*.jpg" gives "图片文件 (*.bmp *.jpg)", and a second pair would follow
    // after ";;".
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (!out.empty()) out += ";;";
        out += WithoutPatternNote(parts[i]) + " (" + ReplaceText(parts[i + 1], ";", " ") + ")";
    }
    // A filter without a complete pair, such as one with no "|", is passed on unchanged.
    return out.empty() ? filter : out;
}

int QtDialogs::ShowMessage(const LocalText& text, const LocalText& title, int flags) {
    // flags is only compared for equality, so any other value gives no icon and a single OK
    // button.
    QMessageBox box(flags == kMbWarning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    ToQString(title), ToQString(text),
                    flags == kMbYesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    parent_);
    // The program's Song font, whose blank is half a Chinese character wide as the texts'
    // indents expect; plain text, so that a song name is never read as markup.
    box.setFont(SongFont(12));
    box.setTextFormat(Qt::PlainText);
    // Any result other than Yes or No answers kAnswerOk.
    switch (box.exec()) {
        case QMessageBox::Yes:
            return kAnswerYes;
        case QMessageBox::No:
            return kAnswerNo;
        default:
            return kAnswerOk;
    }
}

std::vector<LocalText> QtDialogs::OpenFiles(const LocalText& title, const LocalText& filter,
                                            bool multiSelect) {
    const QString caption = ToQString(title);
    const QString qtFilter = ToQString(QtFilter(filter));
    QStringList files;
    if (multiSelect) {
        files = QFileDialog::getOpenFileNames(parent_, caption, QString(), qtFilter);
    } else if (QString one = QFileDialog::getOpenFileName(parent_, caption, QString(), qtFilter);
               !one.isEmpty()) {
        files << one;
    }
    std::vector<LocalText> out;
    for (const QString& f : files) out.push_back(LocalPathFromQt(f));
    return out;
}

LocalText QtDialogs::BrowseFolder(const LocalText& prompt) {
    return LocalPathFromQt(QFileDialog::getExistingDirectory(parent_, ToQString(prompt)));
}

bool QtDialogs::ChooseColor(std::int32_t& colour) {
    // Red sits in bits 0-7, green in 8-15 and blue in 16-23, so 0x0000FF is pure red; higher bits
    // are ignored on the way in and cleared on the way out.
    const auto bgr = static_cast<std::uint32_t>(colour);
    const QColor chosen =
        QColorDialog::getColor(QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF), parent_);
    // Cancelling gives an invalid colour and leaves colour untouched.
    if (!chosen.isValid()) return false;
    colour = static_cast<std::int32_t>(static_cast<std::uint32_t>(chosen.red()) |
                                       (static_cast<std::uint32_t>(chosen.green()) << 8) |
                                       (static_cast<std::uint32_t>(chosen.blue()) << 16));
    return true;
}

}  // namespace tavimo
