#pragma once

// Loading a lyric file into the lyric tables: the one place where the lyrics engine touches
// the disk.

#include <cstddef>

#include "common/localtext.h"
#include "lyrics/lyrictables.h"

namespace tavimo {

// Larger files count as unreadable: one bad file must not exhaust memory.
inline constexpr std::size_t kMaxLyricFileBytes = 8u << 20;

// Reads, decodes and parses the file at `path` and puts the tables in place. Nothing happens
// when nothing exists at the path; a file that cannot be read (a folder, a file over the size
// limit) gives empty tables, as an empty file does.
void LoadLyricFile(const LocalText& path, LyricStore& store);

}  // namespace tavimo
