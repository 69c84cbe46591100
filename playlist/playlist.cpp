#include "playlist/playlist.h"

#include <stdexcept>

namespace tavimo {

void Playlist::SetCurrentIndex(int index) {
    if (index < 0 || index > Count()) throw std::out_of_range("playlist index");
    currentIndex_ = index;
}

LocalText Playlist::RowText(const LocalText& path) {
    const std::vector<LocalText> pieces = SplitText(path, "/");
    return pieces.empty() ? LocalText() : pieces.back();
}

void Playlist::AddSongEntry(const LocalText& path, const LocalText& lyricLink) {
    songPaths_.push_back(path);
    lyricLinks_.push_back(lyricLink);
    if (view_) view_->RowAppended(RowText(path));
}

void Playlist::RemoveSong(int index) {
    if (index < 1 || index > Count()) throw std::out_of_range("playlist index");
    songPaths_.erase(songPaths_.begin() + (index - 1));
    lyricLinks_.erase(lyricLinks_.begin() + (index - 1));
    if (currentIndex_ == index) {
        currentIndex_ = 0;
    } else if (currentIndex_ > index) {
        --currentIndex_;
    }
    if (view_) view_->RowRemoved(index - 1);
}

void Playlist::Clear() {
    songPaths_.clear();
    lyricLinks_.clear();
    currentIndex_ = 0;
    if (view_) view_->RowsCleared();
}

}  // namespace tavimo
