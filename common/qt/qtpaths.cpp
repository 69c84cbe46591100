/*
 * Turns paths that reach the program through Qt back into file-system bytes. LocalPathFromQt first
 * tries Qt's own encoding of the whole path. When that names nothing, it rebuilds the path piece
 * by piece, keeping each piece that exists as encoded and otherwise scanning the folder built so
 * far for the entry whose decoded name equals the piece.
 */
#include "common/qt/qtpaths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringList>
#include <string>

#include "common/filenames.h"

namespace tavimo {

namespace {

bool Exists(const std::string& fsPath) {
    struct stat st;
    // lstat, so a dangling symbolic link still counts as existing.
    return lstat(fsPath.c_str(), &st) == 0;
}

// The entry of `folder` (bytes, ending in "/" or empty for the current folder) that Qt shows as
// `name`; the UTF-8 of `name` when there is none.
std::string FindEntry(const std::string& folder, const QString& name) {
    if (DIR* dir = opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            // The first entry whose decoded name matches is taken; two names that decode alike
            // cannot be told apart.
            if (QFile::decodeName(entry->d_name) == name) {
                std::string found = entry->d_name;
                closedir(dir);
                return found;
            }
        }
        closedir(dir);
    }
    return name.toUtf8().toStdString();
}

}  // namespace

LocalText LocalPathFromQt(const QString& path) {
    const std::string direct = QFile::encodeName(path).toStdString();
    if (path.isEmpty() || Exists(direct)) return FsToLocal(direct);
    // An absolute path splits with an empty first piece: "/a/b" gives "", "a", "b", so fs is ""
    // and then "/" before "a", the folder form FindEntry expects.
    const QStringList pieces = path.split(u'/');
    std::string fs;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) fs += '/';
        const QString& piece = pieces[i];
        const std::string utf8 = QFile::encodeName(piece).toStdString();
        if (piece.isEmpty() || Exists(fs + utf8)) {
            fs += utf8;
        } else {
            fs += FindEntry(fs, piece);
        }
    }
    return FsToLocal(fs);
}

QByteArray FsPathFromUrl(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    // The fully encoded path keeps non-ASCII bytes as %XX escapes, which are decoded straight to
    // bytes rather than to text.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

}  // namespace tavimo
