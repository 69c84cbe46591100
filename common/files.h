#pragma once

// File-system access at the edge: paths are local text and are converted to UTF-8 here.

#include <cstddef>
#include <string>

#include "common/localtext.h"

namespace tavimo {

// A directory entry (file or folder) of that name exists; an empty path never exists.
bool PathExists(const LocalText& path);

// Reads the whole file into `out`. False, with `out` untouched, when the file is missing,
// unreadable, not a regular file or larger than maxBytes.
bool ReadWholeFile(const LocalText& path, std::size_t maxBytes, std::string& out);

// Replaces the file with `bytes` atomically: a temporary file in the same folder is written,
// flushed to disk and renamed over the old one, so a failure at any point leaves the previous
// content whole. Returns false on failure; callers that must stay silent may ignore it.
bool WriteFileAtomic(const LocalText& path, std::string_view bytes);

}  // namespace tavimo
