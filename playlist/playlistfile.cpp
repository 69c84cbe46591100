#include "playlist/playlistfile.h"

#include "common/files.h"
#include "common/programfiles.h"

namespace tavimo {

namespace {

const LocalText kLineBreak = "\r\n";

}  // namespace

const LocalText& PlaylistHeader() {
    static const LocalText header = Local("Tavimo音乐播放器列表文件");
    return header;
}

const LocalText& PlaylistLinkSeparator() {
    static const LocalText separator = Local("*歌词:");
    return separator;
}

bool PlaylistFileCanHold(const LocalText& text) {
    return !text.empty() && text.find_first_of("\r\n") == LocalText::npos &&
           text.find('\0') == LocalText::npos &&
           FindText(text, PlaylistLinkSeparator()) == LocalText::npos;
}

std::string FormatPlaylist(const std::vector<LocalText>& paths,
                           const std::vector<LocalText>& links) {
    const LocalText& header = PlaylistHeader();
    const LocalText& separator = PlaylistLinkSeparator();
    std::size_t size = header.size();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        size += kLineBreak.size() + paths[i].size() + separator.size() + links[i].size();
    }
    std::string out;
    out.reserve(size);
    out += header;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        out += kLineBreak;
        out += paths[i];
        out += separator;
        out += links[i];
    }
    return out;
}

std::optional<PlaylistContent> ParsePlaylist(std::string_view bytes) {
    // Views into the bytes until the entries themselves: a line may be tens of megabytes, and
    // each copy of it costs the start-up milliseconds. The text ends at the first NUL byte.
    const std::vector<std::string_view> lines =
        SplitTextViews(bytes.substr(0, bytes.find('\0')), kLineBreak);
    if (lines.empty() || lines.front() != PlaylistHeader()) return std::nullopt;
    PlaylistContent content;
    content.paths.reserve(lines.size() - 1);
    content.links.reserve(lines.size() - 1);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string_view> pieces =
            SplitTextViews(lines[i], PlaylistLinkSeparator());
        // Only a hand-edited file has such lines; the rest of the program expects a path.
        if (pieces.empty() || pieces[0].empty()) continue;
        const bool hasLink = pieces.size() >= 2 && !pieces[1].empty();
        content.paths.emplace_back(pieces[0]);
        content.links.push_back(hasLink ? LocalText(pieces[1]) : kNoLyricLink);
    }
    return content;
}

void SavePlaylist(const Playlist& list, const LocalText& path, bool* setAsideFirst) {
    const std::string bytes = FormatPlaylist(list.SongPaths(), list.LyricLinks());
    if (bytes.size() > kMaxPlaylistFileBytes) return;
    if (setAsideFirst && *setAsideFirst) {
        if (!SetRejectedFileAside(path)) return;
        *setAsideFirst = false;
    }
    WriteFileAtomic(path, bytes);
}

bool LoadPlaylist(Playlist& list, Dialogs& dialogs, const LocalText& path, bool* rejected) {
    if (!PathExists(path)) return false;
    std::string bytes;
    // An unreadable file reads as empty, and so fails the header test.
    if (!ReadWholeFile(path, kMaxPlaylistFileBytes, bytes)) bytes.clear();
    std::optional<PlaylistContent> content = ParsePlaylist(bytes);
    if (!content) {
        if (rejected) *rejected = true;
        dialogs.Message(Local("列表载入失败！"), Local("错误！"), kMbWarning);
        return false;
    }
    list.Clear();
    list.AddSongEntries(std::move(content->paths), std::move(content->links));
    return true;
}

}  // namespace tavimo
