#pragma once

// File-system access at the edge: paths are local text and are converted to file-system bytes
// here (see common/filenames.h for the rule).

#include <cstddef>
#include <string>

#include "common/localtext.h"

namespace tavimo {

// A directory entry (file or folder) of that name exists; an empty path never exists.
bool PathExists(const LocalText& path);

// Opens a file for reading without ever blocking (a FIFO or a terminal given as a song, a lyric
// file or a picture must not stall a thread) and only when it is a regular file. Returns the
// descriptor, or -1. `size` receives the file's size when not null.
int OpenRegularFile(const std::string& fsPath, long long* size = nullptr);

// Reads the whole file into `out`. False, with `out` untouched, when the file is missing,
// unreadable, not a regular file or larger than maxBytes.
bool ReadWholeFile(const LocalText& path, std::size_t maxBytes, std::string& out);

// Replaces the file with `bytes` atomically: a temporary file (NAME.tmp-XXXXXX) in the same folder
// is written, flushed to disk and renamed over the old one, so a failure at any point leaves the
// previous content whole. A path that is a symbolic link is followed, so that the link stays and
// its target gets the bytes. A new file gets 0666 less the umask; a replaced one keeps its
// permission bits without setuid, setgid and sticky. Returns false on failure; callers that must
// stay silent may ignore it.
bool WriteFileAtomic(const LocalText& path, std::string_view bytes);

// Renames a file that failed to load to PATH.bad-YYYYMMDD-HHMMSS (local time) beside it, so that
// the save that follows cannot destroy its bytes. True when nothing is left in the way (also when
// there was no file).
bool SetRejectedFileAside(const LocalText& path);

// Removes our own temporary files (NAME.tmp-XXXXXX, as WriteFileAtomic makes them) of `path`
// that are older than `minAgeSeconds`: what a save killed halfway left behind.
void RemoveStaleTemporaryFiles(const LocalText& path, long minAgeSeconds);

}  // namespace tavimo
