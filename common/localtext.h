#pragma once

// Local text: bytes of the local code page (GB18030, the superset of GBK), the program's own text
// type. Every search, split and trim steps over whole characters, so an ASCII separator never
// matches a byte inside a multibyte character. Conversion to UTF-8 / UTF-16 happens only at the
// edges (file-system calls, controls).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo {

using LocalText = std::string;

// Length in bytes of the character starting at text[i]: 1 for a byte below 0x80, 4 for a byte
// 0x81-0xFE followed by 0x30-0x39, 2 for any other lead byte. Never runs past the end of text.
// Inline: text scans call it for every character.
inline std::size_t CharLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return 1;
    const std::size_t left = text.size() - i;
    std::size_t n = 2;
    if (lead != 0x80 && lead != 0xFF && left >= 2 && text[i + 1] >= '0' && text[i + 1] <= '9') {
        n = 4;
    }
    return n < left ? n : left;
}

// Pieces of text at every separator; empty pieces at the start and between two separators count,
// the rest after the last separator counts only when it is not empty. An empty text gives none.
std::vector<LocalText> SplitText(std::string_view text, std::string_view separator);
// The same pieces as views into text, for texts too large to copy piece by piece.
std::vector<std::string_view> SplitTextViews(std::string_view text, std::string_view separator);

// Byte offset of the first occurrence of needle starting on a character boundary at or after
// `from` (itself a boundary), or npos.
std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from = 0);

// Every occurrence of `from` (found as FindText finds it) replaced by `to`, scanning left to right.
LocalText ReplaceText(std::string_view text, std::string_view from, std::string_view to);

// The first or last n bytes (the whole text when it is shorter).
LocalText LeftBytes(std::string_view text, std::size_t n);
LocalText RightBytes(std::string_view text, std::size_t n);

// Removes spaces (0x20 and the full-width space A1 A1) at both ends.
LocalText TrimSpaces(std::string_view text);
// The same, as the piece of `text` that remains.
std::string_view TrimmedPiece(std::string_view text);

// Text made of the bytes up to the first zero byte.
LocalText BytesToText(std::string_view bytes);

// Reads the longest leading decimal number as atof does, after mapping full-width forms to ASCII
// and skipping leading white space; 0 when there is none.
double ReadNumber(std::string_view text);

// A number stored into a 32-bit integer: truncated toward zero, saturated at the type's limits,
// NaN gives 0.
std::int32_t ToInt32(double value);

inline std::int32_t ReadInt32(std::string_view text) {
    return ToInt32(ReadNumber(text));
}

// Conversions at the edges, by GB18030-2005 (every Unicode scalar value round-trips). Ill-formed
// input sequences become "?" each; nothing else is lost. File names convert by the rule of
// common/filenames.h; shown as text, its marker is left out and an escaped byte shows as "?".
std::string LocalToUtf8(std::string_view local);
LocalText Utf8ToLocal(std::string_view utf8);
std::u16string LocalToUtf16(std::string_view local);
LocalText Utf16ToLocal(std::u16string_view utf16);

}  // namespace tavimo
