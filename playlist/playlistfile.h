#pragma once

// The playlist file: the header line, then for each song "\r\n", its path, the link separator and
// its lyric link, all local text with no final line break. Formatting and parsing work on bytes;
// SavePlaylist and LoadPlaylist are the thin file edge around them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dialogs.h"
#include "common/localtext.h"
#include "playlist/playlist.h"

namespace tavimo {

// A larger file is treated as unreadable rather than read whole into memory. Far above any list
// a person makes (ten million songs), and the writer refuses to pass it, so a file the program
// wrote is always read back.
inline constexpr std::size_t kMaxPlaylistFileBytes = std::size_t{1} << 30;

const LocalText& PlaylistHeader();
const LocalText& PlaylistLinkSeparator();

struct PlaylistContent {
    std::vector<LocalText> paths;
    std::vector<LocalText> links;  // parallel to paths, never empty texts
};

// Whether a path or link survives a save and a load unchanged: not empty, and without a carriage
// return, a line feed (both legal in Linux names) or the link separator inside. Songs and links
// that fail are never added.
bool PlaylistFileCanHold(const LocalText& text);

// The file's bytes for these songs.
std::string FormatPlaylist(const std::vector<LocalText>& paths,
                           const std::vector<LocalText>& links);

// The songs of a file's bytes, or nothing when the first line is not exactly the header (an
// empty file included). Hand-edited lines never fail the whole file: a line with an empty path
// is skipped, and a line without a link gets the one-space link.
std::optional<PlaylistContent> ParsePlaylist(std::string_view bytes);

// Rewrites the file atomically; a failed write is not reported and the next save writes it all.
// With `setAsideFirst` set (the file failed to load), the old file is first renamed aside and
// the flag cleared; while that fails, nothing is written. A list whose file would pass the read
// cap is not written either.
void SavePlaylist(const Playlist& list, const LocalText& path, bool* setAsideFirst = nullptr);

// Replaces the playlist with the file's songs. A missing file leaves the playlist as it is,
// silently; a foreign, empty, oversized or unreadable file shows the load-failure message and
// also leaves it as it is, and sets `rejected` when given. Returns whether the playlist was
// replaced.
bool LoadPlaylist(Playlist& list, Dialogs& dialogs, const LocalText& path,
                  bool* rejected = nullptr);

}  // namespace tavimo
