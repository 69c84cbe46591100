// Many song starts in quick succession while the lyrics window is closed and reopened and the
// playlist edited. Run under ThreadSanitizer by CI.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <fstream>

#include "common/qt/qtext.h"
#include "lyricsui/lyricscontroller.h"
#include "tests/support/lyricsparts.h"

namespace tavimo {
namespace {

class LyricsStress : public ::testing::Test, protected LyricsTestParts {};

TEST_F(LyricsStress, QuickSongChangesEndWithTheLastSongsLyrics) {
    QTemporaryDir dir;
    LyricsController controller(Parts());
    main.show();

    // Forty songs; the even ones have a lyric file beside them whose only line names the song.
    const std::string base = dir.path().toStdString();
    constexpr int kSongs = 40;
    for (int i = 1; i <= kSongs; ++i) {
        const std::string song = base + "/song" + std::to_string(i) + ".mp3";
        std::ofstream(song) << "x";
        if (i % 2 == 0) {
            std::ofstream(base + "/song" + std::to_string(i) + ".lrc")
                << "[00:00.00]line of song " << i << "\n";
        }
        playlist.AddSongEntry(song);
    }
    media.Open(playlist.SongPath(1));
    media.Play(0);

    controller.Open();
    int last = 0;
    for (int start = 0; start < 400; ++start) {
        last = 1 + (start * 7) % playlist.Count();
        playlist.SetCurrentIndex(last);
        controller.StartSearch();
        if (start % 25 == 0) controller.Toggle();  // closes or reopens the window
        if (start % 9 == 0) {
            // Edit the playlist behind the current song.
            playlist.AddSongEntry(base + "/extra.mp3");
            playlist.RemoveSong(playlist.Count());
        }
        if (start % 5 == 0) QCoreApplication::processEvents();
    }
    if (!controller.Window()) controller.Open();
    // The last song must have lyrics for the final check to mean something.
    if (last % 2 != 0) {
        last = 2;
        playlist.SetCurrentIndex(last);
        controller.StartSearch();
    }
    controller.Search().WaitIdle();
    QCoreApplication::processEvents();

    ASSERT_NE(controller.Window(), nullptr);
    EXPECT_EQ(controller.Window()->lines[5]->text(),
              QStringLiteral("line of song ") + QString::number(last));
    EXPECT_TRUE(controller.Window()->lyricsTimer->isActive());
    const auto tables = store.Snapshot();
    EXPECT_EQ(tables->LyricTimes().size(), tables->Count());
}

}  // namespace
}  // namespace tavimo
