/*
 * Checks the Playlist model on its own: rows in an attached RowsView track the song paths one for
 * one, and every song carries a lyric link, a single space when none is given. The current index
 * is 1-based, with 0 meaning no current song, and it shifts or clears as songs are removed. Each
 * test drives the list through its public calls and then checks the fixture's shared invariants.
 */
#include "playlist/playlist.h"

#include <gtest/gtest.h>

#include "tests/playlist/rowsview.h"

namespace tavimo {
namespace {

class PlaylistTest : public ::testing::Test {
protected:
    // The view is attached before any song is added, so every later change reaches view.rows;
    // ExpectInvariants relies on that.
    PlaylistTest() { list.SetView(&view); }
    void ExpectInvariants() const {
        ASSERT_EQ(list.SongPaths().size(), list.LyricLinks().size());
        ASSERT_EQ(view.rows.size(), list.SongPaths().size());
        // Song indexes are 1-based while view rows are 0-based, hence rows[i - 1] for song i.
        for (int i = 1; i <= list.Count(); ++i) {
            EXPECT_EQ(view.rows[i - 1], Playlist::RowText(list.SongPath(i)));
            EXPECT_FALSE(list.LyricLink(i).empty());
        }
        // 0 is allowed here and means no current song; the upper bound is Count().
        EXPECT_GE(list.CurrentIndex(), 0);
        EXPECT_LE(list.CurrentIndex(), list.Count());
    }
    Playlist list;
    RowsView view;
};

TEST_F(PlaylistTest, RowTextIsTheLastPathPiece) {
    struct Case {
        std::string path, row;
    } cases[] = {
        {"/music/Song.mp3", "Song.mp3"},
        {"/albums/Live/", "Live"},
        {"plain.mp3", "plain.mp3"},
        {"/a/\xD5\x2F"
         "b.mp3",
         "\xD5\x2F"
         "b.mp3"},  // hypothetical trail byte "/" stays whole
    };
    // Each row is the path's last piece; a trailing slash is dropped first, as the "/albums/Live/"
    // case shows.
    for (const Case& c : cases) EXPECT_EQ(Playlist::RowText(c.path), c.row) << c.path;
}

TEST_F(PlaylistTest, AddSongEntryAppendsAlignedRowsWithOneSpaceLinks) {
    list.AddSongEntry("/m/a.mp3");
    list.AddSongEntry("/m/a.mp3", "/l/a.lrc");
    list.AddSongEntry("b.mp3");
    ExpectInvariants();
    // The same path added twice gives two rows, and a call without a link stores the one-space
    // link.
    EXPECT_EQ(view.rows, (std::vector<LocalText>{"a.mp3", "a.mp3", "b.mp3"}));
    EXPECT_EQ(list.LyricLink(1), " ");
    EXPECT_EQ(list.LyricLink(2), "/l/a.lrc");
    list.SetLyricLink(1, "/x.lrc");
    EXPECT_EQ(list.LyricLink(2), "/l/a.lrc");  // duplicates keep independent links
}

TEST_F(PlaylistTest, AddSongEntriesAppendsInBulkBehindExistingSongs) {
    list.AddSongEntries({"/m/a.mp3"}, {"/l/a.lrc"});  // into an empty list
    // Song 1 is made current so the check below shows that a bulk add behind it leaves the index
    // alone.
    list.SetCurrentIndex(1);
    list.AddSongEntries({"/n/b.mp3", "/n/c.mp3"}, {" ", "/l/c.lrc"});
    ExpectInvariants();
    EXPECT_EQ(view.rows, (std::vector<LocalText>{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(list.LyricLinks(), (std::vector<LocalText>{"/l/a.lrc", " ", "/l/c.lrc"}));
    EXPECT_EQ(list.CurrentIndex(), 1);
    // Paths and links of different lengths throw; the invariants still hold afterwards, so no path
    // was left without its link or row.
    EXPECT_THROW(list.AddSongEntries({"/x"}, {}), std::invalid_argument);
    ExpectInvariants();
}

TEST_F(PlaylistTest, AddingKeepsTheCurrentSong) {
    list.AddSongEntry("/m/a.mp3");
    list.SetCurrentIndex(1);
    list.AddSongEntry("/m/b.mp3");
    EXPECT_EQ(list.CurrentIndex(), 1);
}

TEST_F(PlaylistTest, RemovingKeepsTheCurrentSongOrClearsIt) {
    for (const char* p : {"/1", "/2", "/3", "/4", "/5"}) list.AddSongEntry(p);
    list.SetCurrentIndex(4);
    list.RemoveSong(2);  // before the current song
    // Removing song 2 moves the current song from index 4 to 3, because each removal before the
    // current song lowers its index by one.
    EXPECT_EQ(list.CurrentIndex(), 3);
    EXPECT_EQ(list.SongPath(3), "/4");
    list.RemoveSong(4);  // after it
    EXPECT_EQ(list.CurrentIndex(), 3);
    ExpectInvariants();
    list.RemoveSong(3);  // the current song itself
    // Removing the current song sets the index to 0 instead of moving it to a neighbour.
    EXPECT_EQ(list.CurrentIndex(), 0);
    ExpectInvariants();
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    ExpectInvariants();
}

TEST_F(PlaylistTest, InvalidIndexesAreRejected) {
    list.AddSongEntry("/1");
    // Only indexes 1 to Count() name songs, so 2 in a one-song list and 0 for RemoveSong both
    // throw std::out_of_range.
    EXPECT_THROW(list.SetCurrentIndex(2), std::out_of_range);
    EXPECT_THROW(list.RemoveSong(0), std::out_of_range);
    EXPECT_THROW(list.SongPath(2), std::out_of_range);
    ExpectInvariants();
}

}  // namespace
}  // namespace tavimo
