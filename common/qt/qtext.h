#pragma once

// Local text to and from the QString of controls.

#include <QString>

#include "common/localtext.h"

namespace tavimo {

inline QString ToQString(std::string_view local) {
    const std::u16string u = LocalToUtf16(local);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

inline LocalText FromQString(const QString& text) {
    return Utf16ToLocal(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

// Literal UTF-8 text of the source for a control.
inline QString Ui(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace tavimo
