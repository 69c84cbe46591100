/*
 * Keeps the per-song timing nudges in memory and in their file. The constructor fills entries_
 * through ReadText, oldest change first; OffsetOf searches it in order, and Set edits it, trims it
 * to the caps and rewrites the whole file from MakeText. A file that exists but was unreadable or
 * held malformed lines is set aside before the first write replaces it.
 */
#include "lyricsui/lyricoffsets.h"

#include <algorithm>
#include <string>

#include "common/files.h"

namespace tavimo {

namespace {

constexpr std::string_view kSeparator = "*+*";
constexpr std::string_view kLineEnd = "\r\n";

bool IsWholeNumber(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

LyricOffsets::LyricOffsets(LocalText path) : path_(std::move(path)) {
    std::string bytes;
    if (ReadWholeFile(path_, kMaxFileBytes, bytes)) {
        bool bad = false;
        entries_ = ReadText(bytes, &bad);
        rejected_ = bad;
    } else {
        // An unreadable file counts as rejected only if it exists; a missing file simply means no
        // nudges.
        rejected_ = PathExists(path_);
    }
}

std::vector<LyricOffsets::Entry> LyricOffsets::ReadText(std::string_view bytes, bool* bad) {
    std::vector<Entry> entries;
    for (const LocalText& line : SplitText(BytesToText(bytes), kLineEnd)) {
        const std::size_t at = FindText(line, kSeparator);
        const std::string_view number = std::string_view(line).substr(0, at);
        // A line is bad without a separator, with a non-number before it, or with nothing after
        // it; "1500*+*" and "abc*+*x.mp3" are both counted bad and skipped.
        if (at == std::string_view::npos || !IsWholeNumber(number) ||
            line.size() == at + kSeparator.size()) {
            if (bad) *bad = true;
            continue;
        }
        const std::int32_t offset =
            std::clamp(ReadInt32(number), -LyricOffsets::kMaxOffsetMs, LyricOffsets::kMaxOffsetMs);
        LocalText song = line.substr(at + kSeparator.size());
        // A song named twice: the later line is the more recent nudge.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const Entry& e) { return e.first == song; }),
                      entries.end());
        // A zero offset still removes an earlier entry for the same song but adds none.
        if (offset != 0) entries.emplace_back(std::move(song), offset);
    }
    return entries;
}

LocalText LyricOffsets::MakeText(const std::vector<Entry>& entries) {
    LocalText text;
    for (const Entry& entry : entries) {
        if (!text.empty()) text += kLineEnd;
        text += std::to_string(entry.second);
        text += kSeparator;
        text += entry.first;
    }
    return text;
}

std::int32_t LyricOffsets::OffsetOf(const LocalText& song) const {
    for (const Entry& entry : entries_) {
        if (entry.first == song) return entry.second;
    }
    return 0;
}

std::int32_t LyricOffsets::Set(const LocalText& song, std::int32_t offsetMs) {
    offsetMs = std::clamp(offsetMs, -kMaxOffsetMs, kMaxOffsetMs);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.first == song; }),
                   entries_.end());
    if (offsetMs != 0 && !song.empty()) entries_.emplace_back(song, offsetMs);
    // At most one entry is added per call, so dropping the front one keeps the count at kMaxSongs.
    if (entries_.size() > kMaxSongs) entries_.erase(entries_.begin());
    if (path_.empty()) return offsetMs;

    // A name with a line break cannot be written as a line: its nudge lasts for this run only.
    std::vector<Entry> kept;
    for (const Entry& entry : entries_) {
        if (entry.first.find_first_of("\r\n") == LocalText::npos) kept.push_back(entry);
    }
    // The oldest give way while the file would pass its cap.
    std::size_t bytes = 0;
    // Each line is counted as its path plus 11 bytes for the number, the separator and the line
    // end; clamped numbers take at most 7 characters, so this overestimates the file.
    for (const Entry& e : kept) bytes += e.first.size() + 11 + kSeparator.size() + kLineEnd.size();
    std::size_t first = 0;
    while (bytes > kMaxFileBytes && first < kept.size()) {
        bytes -= kept[first].first.size() + 11 + kSeparator.size() + kLineEnd.size();
        ++first;
    }
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(first));
    if (rejected_) {
        // If setting the old file aside fails, nothing is written and rejected_ stays set, so the
        // next Set tries again; the nudge still holds in memory.
        if (!SetRejectedFileAside(path_)) return offsetMs;
        rejected_ = false;
    }
    WriteFileAtomic(path_, MakeText(kept));
    return offsetMs;
}

}  // namespace tavimo
