#pragma once

#include <QPixmap>
#include <QSize>
#include <string>

#include "common/localtext.h"

namespace tavimo {

// Larger picture files are taken as unreadable: one hostile file must not exhaust memory.
constexpr std::size_t kMaxSkinBytes = 64u << 20;

// The part of a picture that can ever show: both windows are 297 × 391 and a larger picture
// shows its top-left part, so only this much of it is decoded, with room to spare.
inline constexpr QSize kSkinShownSize{1024, 1024};

// The picture in `bytes`, recognised by its content, cut to its top-left kSkinShownSize; a null
// pixmap when it is no picture. A picture of any pixel size decodes in bounded memory: PNG row
// by row, stopping below the part shown; a GIF larger than the part shown likewise, with a
// decoder of our own; JPEG through its decoder's clip rectangle; other formats (BMP, an
// interlaced PNG) through Qt's reader, within its allocation limit.
QPixmap DecodeSkinPicture(const std::string& bytes);

// The picture of a skin file; a null pixmap when the file is missing, too large or no picture.
QPixmap LoadSkinPicture(const LocalText& path);

}  // namespace tavimo
