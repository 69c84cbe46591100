#pragma once

// File names as local text, without loss.
//
// A Linux file name is any string of bytes. Most are UTF-8; names unpacked from archives made on
// Chinese Windows often hold GBK bytes instead. Paths inside the program are local text
// (GB18030), so every byte string must have a local text that leads back to exactly the same
// bytes. The rule works on each piece between two "/" on its own:
//
// - A piece that is UTF-8 and comes back unchanged from GB18030 becomes its GB18030 text, as any
//   other text does. Nearly every name is such a piece.
// - Any other piece becomes the marker code, then its bytes: each run of bytes that forms a
//   GB18030 character is kept as it is (so the name shows decoded as GB18030, what such names
//   almost always are), and each byte that does not is written as an escape code of its own.
//
// The marker and the escape codes are four-byte GB18030 sequences that no character maps to
// (lead byte 0x85), so no converted text ever contains them: the marker tells the two kinds of
// piece apart, and converting back reverses the rule exactly. Both are whole characters for
// CharLength, so searching, splitting and cutting names at "/" or "." work on such pieces as on
// any other. Shown in a control, the marker is left out and an escaped byte shows as "?".

#include <string>
#include <string_view>

#include "common/localtext.h"

namespace tavimo {

// File-system bytes (a path or a single name) as local text; lossless for every byte string.
LocalText FsToLocal(std::string_view fsPath);

// The file-system bytes that a local path names: the inverse of FsToLocal. Local text from
// elsewhere (typed, from a file) is converted to UTF-8, each ill-formed sequence as "?".
std::string LocalToFs(std::string_view localPath);

// The four-byte codes of the rule, for the converters that show such names.
inline constexpr unsigned char kNameCodeLead = 0x85;
// 0 when `text` at i holds no code of the rule; else 1 for the marker, 2 for an escaped byte.
int NameCodeAt(std::string_view text, std::size_t i);

}  // namespace tavimo
