#pragma once

// Lyrics kept inside a song's ID3v2 tag: a SYLT frame (synchronised lyrics, times in
// milliseconds), or a USLT frame whose text carries LRC time tags. The tag is read with TagLib.

#include <string_view>

#include "common/localtext.h"
#include "lyrics/lyrictables.h"

namespace tavimo {

// Tags larger than this are not read (the format allows 256 MiB, mostly of pictures).
inline constexpr std::size_t kMaxEmbeddedTagBytes = 16u << 20;

// The lyrics of an ID3v2 tag given as its bytes (from its "ID3" header on). False, with `tables`
// untouched, when the tag holds none or cannot be read: a damaged tag counts as none.
bool ParseEmbeddedLyrics(std::string_view tagBytes, LyricTables& tables);

// The same for the tag at the head of a song file. Only a regular file is opened, without ever
// blocking, and only the tag is read.
bool ReadEmbeddedLyrics(const LocalText& songPath, LyricTables& tables);

// True when the text holds at least one LRC time tag ("[" digits ":").
bool HasLrcTimeTags(std::string_view text);

}  // namespace tavimo
