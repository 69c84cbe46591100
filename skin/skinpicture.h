#pragma once

#include <QPixmap>
#include <string>

#include "common/localtext.h"

namespace tavimo {

// Larger picture files are taken as unreadable: one hostile file must not exhaust memory.
constexpr std::size_t kMaxSkinBytes = 64u << 20;

// The picture in `bytes`, recognised by its content; a null pixmap when it is no picture.
QPixmap DecodeSkinPicture(const std::string& bytes);

// The picture of a skin file; a null pixmap when the file is missing, too large or no picture.
QPixmap LoadSkinPicture(const LocalText& path);

}  // namespace tavimo
