#include "common/qt/fonts.h"

#include "common/qt/qtext.h"

static void InitAssetsResource() {
    Q_INIT_RESOURCE(assets);
}

namespace tavimo {

void InstallFontSubstitutes() {
    const QString song = QStringLiteral("AR PL UMing CN");
    QFont::insertSubstitution(Ui("宋体"), song);
    QFont::insertSubstitution(QStringLiteral("SimSun"), song);
}

QFont SongFont(int pixels) {
    QFont font(Ui("宋体"));
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    return font;
}

void InitAssets() {
    InitAssetsResource();
}

}  // namespace tavimo
