/*
 * Keeps two parallel vectors, song paths and lyric links, one entry per song, plus a 1-based
 * current index where 0 means no current song. Each change is passed to the attached view, whose
 * rows are 0-based. A row's text is the last "/" piece of a path, handed over as a view into the
 * stored path.
 */
#include "playlist/playlist.h"

#include <iterator>
#include <stdexcept>

namespace tavimo {

void Playlist::SetCurrentIndex(int index) {
    // The index may equal Count(). With 3 songs, 0 to 3 are accepted and 4 throws.
    if (index < 0 || index > Count()) throw std::out_of_range("playlist index");
    currentIndex_ = index;
}

namespace {

// The row text as a view into the path.
std::string_view RowTextOf(std::string_view path) {
    const std::vector<std::string_view> pieces = SplitTextViews(path, "/");
    return pieces.empty() ? std::string_view() : pieces.back();
}

}  // namespace

LocalText Playlist::RowText(const LocalText& path) {
    return LocalText(RowTextOf(path));
}

void Playlist::AddSongEntry(const LocalText& path, const LocalText& lyricLink) {
    songPaths_.push_back(path);
    lyricLinks_.push_back(lyricLink);
    // The view is taken from the stored copy, not from the argument, so it points into the
    // playlist's own path.
    if (view_) view_->RowAppended(RowTextOf(songPaths_.back()));
}

void Playlist::AddSongEntries(std::vector<LocalText> paths, std::vector<LocalText> lyricLinks) {
    if (paths.size() != lyricLinks.size()) throw std::invalid_argument("playlist entries");
    const std::size_t first = songPaths_.size();
    // An empty list takes the incoming vectors whole, with no per-entry move.
    if (songPaths_.empty()) {
        songPaths_ = std::move(paths);
        lyricLinks_ = std::move(lyricLinks);
    } else {
        songPaths_.insert(songPaths_.end(), std::make_move_iterator(paths.begin()),
                          std::make_move_iterator(paths.end()));
        lyricLinks_.insert(lyricLinks_.end(), std::make_move_iterator(lyricLinks.begin()),
                           std::make_move_iterator(lyricLinks.end()));
    }
    if (!view_) return;
    // Views into the stored paths, taken once they are stored: a moved short string moves its
    // text too.
    std::vector<std::string_view> rows;
    rows.reserve(songPaths_.size() - first);
    for (std::size_t i = first; i < songPaths_.size(); ++i)
        rows.push_back(RowTextOf(songPaths_[i]));
    view_->RowsAppended(rows);
}

void Playlist::RemoveSong(int index) {
    if (index < 1 || index > Count()) throw std::out_of_range("playlist index");
    songPaths_.erase(songPaths_.begin() + (index - 1));
    lyricLinks_.erase(lyricLinks_.begin() + (index - 1));
    // With current song 3, removing song 1 makes it 2, and removing song 3 makes it 0.
    if (currentIndex_ == index) {
        currentIndex_ = 0;
    } else if (currentIndex_ > index) {
        --currentIndex_;
    }
    // The view counts rows from 0, so song index 1 is row 0.
    if (view_) view_->RowRemoved(index - 1);
}

void Playlist::Clear() {
    songPaths_.clear();
    lyricLinks_.clear();
    currentIndex_ = 0;
    if (view_) view_->RowsCleared();
}

}  // namespace tavimo
