#pragma once

// Paths that reach the program through Qt (file dialogs, dropped URLs) back to the bytes of the
// file they name. Qt shows a name that is not UTF-8 with U+FFFD for its stray bytes, which no
// longer names the file; these find the very entry again.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "common/localtext.h"

namespace tavimo {

// The local text of a path chosen in a Qt file dialog. Each piece that does not exist as its
// UTF-8 bytes is looked up among its folder's entries by the name Qt shows for them.
LocalText LocalPathFromQt(const QString& path);

// The file-system bytes of a local-file URL (its percent-encoded path decoded as bytes); empty
// for any other URL.
QByteArray FsPathFromUrl(const QUrl& url);

}  // namespace tavimo
