/*
 * Chooses the locale for Qt's built-in dialog texts and loads Qt's own translation catalogue for
 * that locale into the running application.
 */
#include "common/qt/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tavimo {

QLocale DialogLocale(const QLocale& system) {
    if (system.language() == QLocale::C) return QLocale(QLocale::Chinese, QLocale::China);
    return system;
}

bool InstallQtTranslations(const QLocale& locale) {
    // The translator is parented to the application, so it lives as long as the application does;
    // one that fails to load is deleted and nothing is installed.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qt_" is the catalogue that pulls in every installed Qt module's translation.
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace tavimo
