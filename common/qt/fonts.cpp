#include "common/qt/fonts.h"

#include <QStringList>

#include "common/qt/qtext.h"

static void InitAssetsResource() {
    Q_INIT_RESOURCE(assets);
}

namespace tavimo {

namespace {

const QString& InstalledSongFamily() {
    static const QString family = QStringLiteral("AR PL UMing CN");
    return family;
}

}  // namespace

void InstallFontSubstitutes() {
    QFont::insertSubstitution(Ui("宋体"), InstalledSongFamily());
    QFont::insertSubstitution(QStringLiteral("SimSun"), InstalledSongFamily());
}

QFont SongFont(int pixels) {
    QFont font;
    // The installed face is asked for first: a name the font database does not hold (宋体) makes
    // Qt sort every font of the system for fallbacks before it looks at its substitutes, about
    // 2 ms at the first text of every start.
    font.setFamilies({InstalledSongFamily(), Ui("宋体")});
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    return font;
}

void InitAssets() {
    InitAssetsResource();
}

}  // namespace tavimo
