// A song on the command line started before the windows exist: the player's own start of it takes
// that song instead of opening it again, and the first sound is at the volume bar's level.
#include "app/earlystart.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>

#include "app/player.h"
#include "common/qt/qtext.h"
#include "tests/support/fakemediaplayer.h"
#include "tests/support/scripteddialogs.h"

namespace tavimo {
namespace {

class EarlyStartTest : public ::testing::Test {
protected:
    LocalText Song(const char* name) {
        const LocalText path = FromQString(dir.path()) + "/" + name;
        std::ofstream(LocalToUtf8(path)) << "x";
        return path;
    }
    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(media.log.begin(), media.log.end(), entry));
    }

    QTemporaryDir dir;
    FakeMediaPlayer media;
};

TEST_F(EarlyStartTest, SongToStartIsTheLastOneThePlaylistTakes) {
    const LocalText a = Song("a.mp3"), b = Song("b.MP3"), text = Song("notes.txt");
    const LocalText mixed = Song("c.Mp3"), missing = FromQString(dir.path()) + "/gone.mp3";
    const struct {
        std::vector<LocalText> args;
        LocalText song;
    } cases[] = {
        {{a}, a},
        {{a, b}, b},
        {{b, text}, b},
        {{a, mixed}, a},                // the playlist takes "mp3" and "MP3" endings only
        {{a, missing}, ""},             // the player will meet the missing one and say so
        {{"-style", "fusion", a}, ""},  // Qt's options are Qt's to take out first
        {{text}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
        EXPECT_EQ(EarlyStart::SongToStart(c.args), c.song);
    }
}

// The launch as it runs: the song starts before the player exists; the player's start of the
// same song then takes it, so that it is opened once and never restarted.
TEST_F(EarlyStartTest, PlayerTakesTheSongStartedBeforeIt) {
    const LocalText song = Song("song.mp3");
    AppState state;
    state.files.dir = FromQString(dir.path());
    ScriptedDialogs dialogs;
    {
        EarlyStart early(media);
        early.Begin(EarlyStart::SongToStart({song}));
        Player player(state, early, dialogs);
        player.Start({song});
        EXPECT_EQ(media.log.at(0), "volume 30 30");
        EXPECT_EQ(media.log.at(1), "open " + song);
        EXPECT_EQ(media.log.at(2), "play -1");
        EXPECT_EQ(Count("open " + song), 1);
        EXPECT_EQ(media.GetState(), MediaPlayer::kPlaying);
        EXPECT_EQ(state.playlist.CurrentIndex(), 1);
        EXPECT_EQ(player.Main().playPauseButton->text(), Ui("暂停"));
        // Later starts of the same song open it again, as always.
        player.Playback().PlaySongAt(1);
        EXPECT_EQ(Count("open " + song), 2);
    }
}

// Only the player's first call can take the song, and only an Open of that song.
TEST_F(EarlyStartTest, AnythingElseFirstIsPassedOn) {
    const LocalText a = Song("a.mp3"), b = Song("b.mp3");
    {
        EarlyStart early(media);
        early.Begin(a);
        EXPECT_TRUE(early.Open(b));
        EXPECT_EQ(media.OpenPath(), b);
    }
    media.log.clear();
    {
        EarlyStart early(media);
        early.Begin(a);
        early.Stop();
        EXPECT_TRUE(early.Open(a));
        EXPECT_EQ(Count("open " + a), 2);
    }
    // A song that could not be opened early reads as not opened when taken.
    media.unplayable.insert(b);
    EarlyStart early(media);
    early.Begin(b);
    EXPECT_FALSE(early.Open(b));
    EXPECT_EQ(media.GetState(), MediaPlayer::kNotReady);
}

// The executable waits for the song's sound before it loads the windows' libraries: the wait
// asks the media only once the song was asked to play, and not at all when none was begun.
TEST_F(EarlyStartTest, AwaitOutputFollowsThePlay) {
    {
        EarlyStart early(media);
        early.AwaitOutput(60000);
        EXPECT_EQ(Count("await"), 0);
    }
    const LocalText song = Song("song.mp3");
    EarlyStart early(media);
    early.Begin(song);
    early.AwaitOutput(60000);
    const std::vector<std::string> expected = {"volume 30 30", "open " + song, "play -1", "await"};
    EXPECT_EQ(media.log, expected);
}

}  // namespace
}  // namespace tavimo
