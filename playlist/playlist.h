#pragma once

// The playlist: song paths, their lyric links and the current song, mirrored row for row by a
// view (the main window's list box). All changes happen on the user-interface thread.

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/localtext.h"

namespace tavimo {

// What mirrors the playlist: one row per song, the row text being the song's file name.
// Rows and the selection are 0-based; -1 stands for no selection.
class PlaylistView {
public:
    virtual ~PlaylistView() = default;
    // The texts are views into the playlist's paths, valid during the call only: a path may be
    // megabytes long, and a view shows only its start.
    virtual void RowAppended(std::string_view text) = 0;
    // Many rows at once, so that a long list fills in one go.
    virtual void RowsAppended(const std::vector<std::string_view>& texts) {
        for (std::string_view text : texts) RowAppended(text);
    }
    // Removing the selected row leaves no row selected.
    virtual void RowRemoved(int row) = 0;
    virtual void RowsCleared() = 0;
    virtual int SelectedRow() const = 0;
    // -1, or a row outside the list, selects nothing.
    virtual void SelectRow(int row) = 0;
};

// The link stored when no lyric file is associated: one space, never an empty text.
inline const LocalText kNoLyricLink = " ";

class Playlist {
public:
    // The view must outlive its use; nullptr detaches.
    void SetView(PlaylistView* view) { view_ = view; }

    int Count() const { return static_cast<int>(songPaths_.size()); }
    // 1-based accessors; the index must be valid.
    const LocalText& SongPath(int index) const { return songPaths_.at(index - 1); }
    const LocalText& LyricLink(int index) const { return lyricLinks_.at(index - 1); }
    void SetLyricLink(int index, const LocalText& link) { lyricLinks_.at(index - 1) = link; }
    const std::vector<LocalText>& SongPaths() const { return songPaths_; }
    const std::vector<LocalText>& LyricLinks() const { return lyricLinks_; }

    // 0 or a valid index.
    int CurrentIndex() const { return currentIndex_; }
    void SetCurrentIndex(int index);

    // Appends a song; it neither saves, nor plays, nor changes the current song.
    void AddSongEntry(const LocalText& path, const LocalText& lyricLink = kNoLyricLink);
    // Appends many songs at once; `lyricLinks` is parallel to `paths`.
    void AddSongEntries(std::vector<LocalText> paths, std::vector<LocalText> lyricLinks);
    // Removes song `index` (1-based); the current index moves down with its song, or becomes 0
    // when the current song itself goes.
    void RemoveSong(int index);
    void Clear();

    // The view's selection (-1 when none, or without a view).
    int SelectedRow() const { return view_ ? view_->SelectedRow() : -1; }
    void SelectRow(int row) {
        if (view_) view_->SelectRow(row);
    }

    // The row text of a path: the piece after the last "/".
    static LocalText RowText(const LocalText& path);

private:
    std::vector<LocalText> songPaths_;
    std::vector<LocalText> lyricLinks_;
    int currentIndex_ = 0;
    PlaylistView* view_ = nullptr;
};

}  // namespace tavimo
