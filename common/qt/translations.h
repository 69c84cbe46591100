#pragma once

#include <QLocale>

namespace tavimo {

// The language of Qt's own buttons and standard dialogs: the system's, or Chinese where no
// locale is set (the "C" locale), since the program's own texts are Chinese.
QLocale DialogLocale(const QLocale& system);

// Loads Qt's translations for `locale` into the running application. False when Qt ships none
// for it (the dialogs then stay in English).
bool InstallQtTranslations(const QLocale& locale);

}  // namespace tavimo
