#pragma once

// Turning the bytes of a lyric file into local text. Every well-formed character of a Unicode
// file survives (GB18030 holds them all); each ill-formed sequence becomes one "?".

#include <string_view>

#include "common/localtext.h"

namespace tavimo {

enum class LyricEncoding { Local, Utf8, Utf16Le, Utf16Be };

// EF BB at the start: UTF-8; FF FE / FE FF: UTF-16 LE / BE; otherwise UTF-8 when the whole
// content is well-formed UTF-8 and not plain ASCII; otherwise local text.
LyricEncoding DetectLyricEncoding(std::string_view bytes);

// True when every byte belongs to a well-formed UTF-8 character (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsWellFormedUtf8(std::string_view bytes);

// A leading U+FEFF and every U+0000 are dropped; the result holds no zero byte.
LocalText DecodeUtf8Text(std::string_view bytes);
LocalText DecodeUtf16Text(std::string_view bytes, bool bigEndian);

// The text of a lyric file's bytes, in the encoding DetectLyricEncoding decides. Local text
// ends at its first zero byte.
LocalText DecodeLyricBytes(std::string_view bytes);

}  // namespace tavimo
