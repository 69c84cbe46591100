/*
 * Tests for the lyrics window. The first tests cover the docking arithmetic: snapping the window
 * beside, above or below the main window, a start position that leaves room for both windows, and
 * keeping the title label on the screen. A fixture then drives a LyricsController over shared test
 * parts through opening, layout, following the main window, showing eleven lines around the
 * current lyric, finding lyric files, the refresh timer, association and toggling. Lyric searches
 * are awaited with WaitIdle, so each check sees a settled result. A closed window is destroyed
 * only once deferred deletes are flushed.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "common/files.h"
#include "common/programfiles.h"
#include "common/qt/fonts.h"
#include "common/qt/qtext.h"
#include "lyricsui/docking.h"
#include "lyricsui/lyricscontroller.h"
#include "tests/support/lyricsparts.h"

namespace tavimo {
namespace {

// With a 297 x 391 window, the side place is 302 pixels right of the main window's left edge (297
// plus a 5-pixel gap). The place below is 396 down, the left place is at -302 and the place above
// at -396. The expectations show a reach of 20 pixels on each axis. Offset 310,100 is 8 past 302,
// so it snaps to 302,100.
TEST(Docking, SnapsWithinReachOnBothAxes) {
    const QSize size(297, 391);
    // Each case gives the lyrics window's offset from the main window, the offset after placement
    // and whether it counts as docked. An axis can snap on its own, as 323,15 shows: x is 21 past
    // 302 and stays put, while y is 15 from 0 and levels the tops, which is enough to dock.
    struct Case {
        QPoint offset, expected;
        bool docked;
    } cases[] = {
        {{310, 100}, {302, 100}, true},   // side by side
        {{323, 15}, {323, 0}, true},      // one pixel out of side reach; tops levelled
        {{323, 100}, {323, 100}, false},  // out of reach everywhere
        {{-300, 0}, {-302, 0}, true},     // on the left
        {{10, 390}, {0, 396}, true},      // below, left edges levelled
        {{-5, -380}, {0, -396}, true},    // above
        {{10, 10}, {0, 0}, true},         // covering the main window
        {{302, 0}, {302, 0}, true},       // already in place
        {{281, 50}, {281, 50}, false},    // 21 pixels short of the side place: free
        {{282, 50}, {302, 50}, true},     // 20 pixels short: the reach is inclusive
    };
    // The offset is streamed into each failure message, so a failing case names itself.
    for (const Case& c : cases) {
        const DockPlacement p = PlaceLyricsWindow(c.offset, size);
        EXPECT_EQ(p.offset, c.expected) << c.offset.x() << "," << c.offset.y();
        EXPECT_EQ(p.docked, c.docked) << c.offset.x() << "," << c.offset.y();
    }
}

// Expectations are the main window's top-left. On 1280 x 800 the main window is simply centred:
// (1280 - 297) / 2 = 491 and (800 - 391) / 2 = 204. The docked window then ends at 491 + 302 + 297
// = 1090, inside the area. On 640 x 400 there is no such room, so the 599-pixel pair is centred:
// (640 - 599) / 2 = 20 and (400 - 391) / 2 = 4. Where the height does not fit, as on the 370-pixel
// second screen, y stays at the area's top.
TEST(Docking, StartPositionLeavesRoomForTheDockedLyricsWindow) {
    const QSize size(297, 391);
    struct Case {
        QRect area;
        QPoint expected;
    } cases[] = {
        {{0, 0, 1280, 800}, {491, 204}},     // room beside the centred window: centred
        {{0, 0, 640, 400}, {20, 4}},         // 1280 x 800 at twice the scale: the pair centred
        {{0, 0, 853, 533}, {127, 71}},       // at 1.5 times
        {{1280, 30, 640, 370}, {1300, 30}},  // a second screen below a panel
        {{0, 0, 500, 300}, {0, 0}},          // too small even for one window: corner shown
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartPosition(c.area, size), c.expected)
            << c.area.x() << "," << c.area.y() << " " << c.area.width() << "x" << c.area.height();
    }
}

// The corner moves just enough that the handle, taken relative to the corner, lies inside the
// area. The handle's right column is 42 + 48 - 1 = 89, so a corner at x 1200 moves to 1279 - 89 =
// 1190, and one at x -60 moves to -42 so the label starts at column 0. Vertically the handle spans
// rows 2 to 25, giving 799 - 25 = 774 at the bottom and -2 at the top.
TEST(Docking, KeepsTheHandleInsideTheArea) {
    const QRect handle(42, 2, 48, 24);  // the lyrics window's title label
    const QRect area(0, 0, 1280, 800);
    struct Case {
        QPoint corner, expected;
    } cases[] = {
        {{100, 100}, {100, 100}},    // inside: unchanged
        {{1200, 100}, {1190, 100}},  // past the right edge: label ends at the edge
        {{-60, 100}, {-42, 100}},    // past the left edge
        {{500, 790}, {500, 774}},    // past the bottom
        {{500, -10}, {500, -2}},     // past the top
        {{1300, -50}, {1190, -2}},   // a corner
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeepHandleInside(c.corner, handle, area), c.expected)
            << c.corner.x() << "," << c.corner.y();
    }
}

// A lyric store filled with (time, text) entries.
void Fill(LyricStore& store, std::initializer_list<std::pair<int, const char*>> entries) {
    LyricTables tables;
    for (const auto& [time, text] : entries) tables.Append(time, text);
    // Replace takes the whole table set, so Fill with an empty list leaves the store with no
    // entries.
    store.Replace(std::move(tables));
}

// The fixture builds the controller from the shared parts used below (main, settings, store,
// playlist, media, dialogs, dock). The main window is shown at 100,100, which is why docked
// positions below read as 100 plus an offset.
class LyricsWindowTest : public ::testing::Test, protected LyricsTestParts {
protected:
    // Runs once for the suite, before any window is built.
    static void SetUpTestSuite() { InstallFontSubstitutes(); }

    LyricsWindowTest() : controller(Parts()) {
        main.setObjectName(QStringLiteral("MainWindow"));
        main.move(100, 100);
        main.show();
        // Colour values put red in the low byte. They are set before any test opens the window,
        // and the layout test finds them on the labels, so the window picks them up when it opens.
        settings.lyricColor = 0x0000FF;      // red
        settings.highlightColor = 0xFFFFFF;  // white
        // The saver only counts calls, so the association test can check that storing a link
        // causes exactly one playlist save.
        controller.SetPlaylistSaver([this] { ++saves; });
    }

    LocalText Dir() const { return FromQString(dir.path()); }
    // A file under the temporary folder.
    LocalText Put(const std::string& name, const std::string& bytes) {
        // Because Dir() + "/" always contains a slash, rfind finds one and substr yields the
        // parent folder. mkpath creates folders such as 歌曲 or links before the file is written in
        // binary mode, so the bytes land unchanged.
        const LocalText path = Dir() + "/" + Local(name);
        const std::string utf8 = LocalToUtf8(path);
        const std::size_t slash = utf8.rfind('/');
        QDir().mkpath(QString::fromStdString(utf8.substr(0, slash)));
        std::ofstream(utf8, std::ios::binary) << bytes;
        return path;
    }
    // The eleven label texts, top to bottom.
    std::vector<QString> Texts() {
        std::vector<QString> out;
        // The labels come in top-to-bottom order; index 5 is the highlighted middle line.
        for (TransparentLabel* l : controller.Window()->lines) out.push_back(l->text());
        return out;
    }
    static QColor ColorOf(QLabel* label) { return label->palette().color(QPalette::WindowText); }
    // WaitIdle blocks until the search started here has finished, so a test can check labels and
    // the timer right after the call instead of polling.
    void StartSong(int index) {
        playlist.SetCurrentIndex(index);
        controller.StartSearch();
        controller.Search().WaitIdle();
    }

    QTemporaryDir dir;
    LyricsController controller;
    int saves = 0;
};

// Each control is found by its object name and must match its exact pixel rectangle and, where
// given, its text. The close button and the not-found area are checked for geometry only.
TEST_F(LyricsWindowTest, WindowFollowsTheLayoutTable) {
    controller.Open();
    LyricsWindow* w = controller.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), QSize(297, 391));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->parentWidget(), &main);
    EXPECT_TRUE(w->windowTitle().isEmpty());
    struct Row {
        const char* name;
        QRect geometry;
        const char* text;
    } rows[] = {
        {"标题标签", {42, 2, 48, 24}, "歌词"},     {"关闭按钮", {260, -1, 38, 18}, nullptr},
        {"关联按钮", {7, 35, 64, 24}, "关联歌词"}, {"设置按钮", {79, 35, 48, 24}, "设置"},
        {"关于按钮", {136, 35, 48, 24}, "关于"},   {"标签", {75, 193, 149, 24}, "Tavimo音乐播放器"},
        {"没有找到", {73, 133, 128, 51}, nullptr},
    };
    for (const Row& row : rows) {
        QWidget* c = w->findChild<QWidget*>(Ui(row.name));
        ASSERT_NE(c, nullptr) << row.name;
        EXPECT_EQ(c->geometry(), row.geometry) << row.name;
        if (row.text) {
            EXPECT_EQ(c->property("text").toString(), Ui(row.text)) << row.name;
        }
    }
    // The eleven labels sit 25 pixels apart from y 83, so label 10 is at 83 + 25 * 9 = 308, while
    // label 11 jumps to 341. Only label 6 carries the highlight colour. Before any lyrics, each
    // label holds a single space.
    for (int i = 1; i <= 11; ++i) {
        auto* label = w->findChild<QLabel*>(Ui("透明标签") + QString::number(i));
        ASSERT_NE(label, nullptr) << i;
        EXPECT_EQ(label->geometry(), QRect(6, i < 11 ? 83 + 25 * (i - 1) : 341, 280, 25)) << i;
        EXPECT_EQ(label->text(), QStringLiteral(" "));
        EXPECT_EQ(label->font().pixelSize(), 16);
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
        EXPECT_EQ(ColorOf(label), i == 6 ? QColor(255, 255, 255) : QColor(255, 0, 0)) << i;
    }
    EXPECT_FALSE(w->notFoundLabel->isVisible());
    EXPECT_TRUE(w->statusLabel->isVisible());
    EXPECT_FALSE(w->lyricsTimer->isActive());
}

// Opening docks the window at 100 + 302 = 402, beside the main window at 100,100.
TEST_F(LyricsWindowTest, OpensDockedBesideTheMainWindowAndFollowsIt) {
    controller.Open();
    LyricsWindow* w = controller.Window();
    EXPECT_EQ(w->pos(), QPoint(402, 100));
    EXPECT_TRUE(dock.lyricsDocked);

    // 410 is within reach of 402, so the move snaps back to x 402 and stores offset 302,100.
    // Moving the main window by 50,20 then carries the lyrics window to 452,220.
    w->move(100 + 310, 100 + 100);
    EXPECT_EQ(w->pos(), QPoint(402, 200));
    EXPECT_TRUE(dock.lyricsDocked);
    EXPECT_EQ(QPoint(dock.dockOffsetX, dock.dockOffsetY), QPoint(302, 100));
    main.move(150, 120);
    EXPECT_EQ(w->pos(), QPoint(452, 220));

    // Once the window is out of reach the stored dock is dropped, so the later main-window move
    // leaves it at 473,220.
    w->move(150 + 323, 120 + 100);  // out of reach: free
    EXPECT_FALSE(dock.lyricsDocked);
    main.move(10, 10);
    EXPECT_EQ(w->pos(), QPoint(473, 220));
}

TEST_F(LyricsWindowTest, FollowingTheMainWindowKeepsTheTitleLabelOnTheScreen) {
    controller.Open();
    LyricsWindow* w = controller.Window();
    const QRect screen = main.screen()->availableGeometry();
    const QRect label = w->titleLabel->geometry();

    // Docked on the right, the main window dragged to the screen's right edge: the lyrics
    // window stops where its title label still shows, and stays docked.
    main.move(screen.right() - 297, 100);
    EXPECT_TRUE(screen.contains(label.translated(w->pos())));
    // The clamp changes only the shown position. The stored offset stays 302,0, which is why
    // moving back to 100,120 restores 402,120 exactly.
    EXPECT_EQ(w->pos().x() + label.right(), screen.right());
    EXPECT_TRUE(dock.lyricsDocked);
    EXPECT_EQ(QPoint(dock.dockOffsetX, dock.dockOffsetY), QPoint(302, 0));
    // Back again, it is beside the main window as before.
    main.move(100, 120);
    EXPECT_EQ(w->pos(), QPoint(402, 120));

    // Docked below, the main window near the bottom.
    w->move(100 + 10, 120 + 390);
    EXPECT_EQ(QPoint(dock.dockOffsetX, dock.dockOffsetY), QPoint(0, 396));
    // screen.bottom() - 391 leaves no room for the place 396 pixels lower, so only the shown
    // position is clamped and the offset stays 0,396.
    main.move(100, screen.bottom() - 391);
    EXPECT_TRUE(screen.contains(label.translated(w->pos())));
    EXPECT_EQ(QPoint(dock.dockOffsetX, dock.dockOffsetY), QPoint(0, 396));

    // Opened again beside a main window at the right edge: the label shows there too.
    w->close();
    // close() schedules the window's deletion, and flushing DeferredDelete destroys it now, so
    // Toggle has to build a new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    main.move(screen.right() - 200, 50);
    controller.Toggle();
    w = controller.Window();
    EXPECT_TRUE(screen.contains(label.translated(w->pos())));
    EXPECT_TRUE(dock.lyricsDocked);
    main.move(100, 50);
    EXPECT_EQ(w->pos(), QPoint(402, 50));
}

TEST_F(LyricsWindowTest, ViewShowsElevenLinesAroundTheCurrentOne) {
    controller.Open();
    LyricsView& view = controller.View();
    const QString s = QStringLiteral(" ");
    EXPECT_FALSE(view.ShowLyricsAt(0, true));  // no entries: nothing written
    EXPECT_EQ(Texts(), std::vector<QString>(11, s));

    Fill(store, {{1000, "one"}, {2000, "two"}, {3000, "three"}});
    struct Case {
        int position;
        std::vector<QString> texts;
    } cases[] = {
        {500, {s, s, s, s, s, s, "one", "two", "three", s, s}},
        {2500, {s, s, s, s, "one", "two", "three", s, s, s, s}},
        {2000, {s, s, s, s, "one", "two", "three", s, s, s, s}},  // exactly on a time
        {9000, {s, s, s, "one", "two", "three", s, s, s, s, s}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(view.ShowLyricsAt(c.position, true));
        EXPECT_EQ(Texts(), c.texts) << c.position;
    }
    EXPECT_EQ(view.LastShownLine(), 3);

    // An empty entry text is written as an empty string rather than the placeholder space, as
    // index 6 shows.
    Fill(store, {{0, "a"}, {1000, "b"}, {1000, "c"}, {2000, ""}});
    view.ShowLyricsAt(1500, true);  // equal times: the last of them is current
    EXPECT_EQ(Texts(), (std::vector<QString>{s, s, s, "a", "b", "c", "", s, s, s, s}));

    // The same line without force writes nothing; with force it writes again.
    controller.Window()->lines[0]->setText("marker");
    view.ShowLyricsAt(1900, false);
    EXPECT_EQ(Texts()[0], QStringLiteral("marker"));
    view.ShowLyricsAt(1900, true);
    EXPECT_EQ(Texts()[0], s);
    // At 2000 the current line becomes the empty fourth entry, so even an unforced call writes,
    // and index 5 turns empty.
    view.ShowLyricsAt(2000, false);  // the line changed
    EXPECT_EQ(Texts()[5], QString());

    // ClearLyricLabels sets every label to an empty string, unlike the single space shown before
    // any lyrics. ApplyLyricColors recolours the labels at once, with the highlight on index 5
    // only.
    view.ClearLyricLabels();
    EXPECT_EQ(Texts(), std::vector<QString>(11, QString()));
    view.ShowLyricsAt(1500, true);
    view.ApplyLyricColors(0x00FF00, 0xFF0000);  // green lines, blue highlight
    EXPECT_EQ(Texts()[5], QStringLiteral("c"));
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(ColorOf(controller.Window()->lines[i]),
                  i == 5 ? QColor(0, 0, 255) : QColor(0, 255, 0));
    }
}

// After close and a flushed deferred delete the controller holds no window. Showing then returns
// false, and clearing or stopping the timer must still be callable without a window.
TEST_F(LyricsWindowTest, ClosedWindowIsNeverWritten) {
    Fill(store, {{0, "a"}});
    controller.Open();
    controller.Window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller.Window(), nullptr);
    EXPECT_FALSE(controller.View().ShowLyricsAt(0, true));
    controller.View().ClearLyricLabels();
    controller.StopViewTimer();
}

// DisplayText drops a trailing line feed, removes tab characters and strips tags of the form
// <mm:ss.xx>, while other angle-bracket text such as <b> stays. An empty line gives an empty
// string.
TEST(LyricsDisplay, ShowsOneLineWithoutWordTimingTags) {
    const std::pair<std::string, QString> cases[] = {
        {"plain", "plain"},
        {"ends in LF\n", "ends in LF"},
        {"tab\there", "tabhere"},
        {"<00:01.00>\xC4\xE3<00:01.50>\xBA\xC3", QString::fromUtf8("你好")},
        {"a <b> c", "a <b> c"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(LyricsView::DisplayText(text), shown);
}

// However long a line, a label is handed at most a few hundred characters of it, cut between
// characters, and the timed words inside them.
TEST(LyricsDisplay, ALongLineReachesTheLabelCut) {
    // The cut counts UTF-16 code units. An 8 MiB run of 'a' becomes exactly kMax of them. The
    // astral line keeps its leading 'a' and (kMax - 2) / 2 whole surrogate pairs, so no pair is
    // split at the bound.
    constexpr qsizetype kMax = LyricsView::kMaxShownCharacters;
    std::string bmp(8 << 20, 'a');
    std::string astral = "a";
    for (int i = 0; i < 1000; ++i) astral += Local("𠀀");
    std::string timed;
    for (int i = 0; i < 100000; ++i) timed += "<00:01.00>" + Local("歌");
    const QString a = QString(kMax, QLatin1Char('a'));
    EXPECT_EQ(LyricsView::DisplayText(bmp), a);
    EXPECT_EQ(LyricsView::DisplayText(astral),
              QLatin1Char('a') + QString::fromUtf8("𠀀").repeated((kMax - 2) / 2));
    // The 100000 timed words shrink to kMax words whose begin and end are offsets into the shown
    // text; the last one spans kMax - 1 to kMax.
    std::vector<LyricsView::TimedWord> words;
    EXPECT_EQ(LyricsView::DisplayText(timed, &words), QString::fromUtf8("歌").repeated(kMax));
    ASSERT_EQ(words.size(), static_cast<std::size_t>(kMax));
    EXPECT_EQ(words.back().begin, kMax - 1);
    EXPECT_EQ(words.back().end, kMax);
    // A line within the bound is shown whole.
    const std::string whole(kMax, 'b');
    EXPECT_EQ(LyricsView::DisplayText(whole), QString::fromStdString(whole));
}

TEST_F(LyricsWindowTest, CandidatesComeInOrder) {
    const LocalText song = Put("歌曲/a.mp3", "x");
    const LocalText beside = Put("歌曲/a.lrc", "[00:01]beside");
    const LocalText linked = Put("links/own.lrc", "[00:01]own");
    const LocalText inFolder = Put("lrc/a.lrc", "[00:01]folder");
    const LocalText folder = Dir() + "/lrc/";

    // The search order is the link, then the file beside the song, then the lyrics folder. A link
    // of a single space counts as none, and a link to a deleted file falls through to the next
    // candidate.
    EXPECT_EQ(FindLyricFile({true, song, " ", folder}), beside);
    EXPECT_EQ(FindLyricFile({true, song, linked, folder}), linked);
    EXPECT_EQ(FindLyricFile({true, song, Dir() + "/deleted.lrc", folder}), beside);
    std::remove(LocalToUtf8(beside).c_str());
    EXPECT_EQ(FindLyricFile({true, song, " ", folder}), inFolder);
    // The folder is a plain prefix: without its trailing "/" the name is glued on.
    const LocalText glued = Put("lrca.lrc", "[00:01]glued");
    EXPECT_EQ(FindLyricFile({true, song, " ", Dir() + "/lrc"}), glued);
    // A false first field turns the search off and yields an empty path.
    EXPECT_EQ(FindLyricFile({false, song, linked, folder}), "");
    // The lyric name replaces the last three characters of the song path with "lrc", so b.flac
    // gives b.flrc and the two-character "ab" gives just "lrc". The folder candidate is the folder
    // text followed directly by that name, and the link is listed first even when it is blank.
    EXPECT_EQ(LyricCandidates({true, "/m/b.flac", " ", "/f/"}),
              (std::vector<LocalText>{" ", "/m/b.flrc", "/f/b.flrc"}));
    EXPECT_EQ(LyricCandidates({true, "ab", " ", ""}), (std::vector<LocalText>{" ", "lrc", "lrc"}));
}

TEST_F(LyricsWindowTest, SearchShowsFoundAndNotFoundStates) {
    playlist.AddSongEntry(Put("a.mp3", "x"));
    Put("a.lrc", "[00:00.00]first\n[00:10.00]second");
    playlist.AddSongEntry(Put("b.mp3", "x"));
    controller.Open();
    LyricsWindow* w = controller.Window();

    // Media starts at 10500 ms, past the 10 s entry of a.lrc, so "second" is the current line.
    media.Open(playlist.SongPath(1));
    media.Play(10500);
    // Finding lyrics hides both labels and starts the 10 ms timer, while the status text keeps the
    // searching message.
    StartSong(1);
    EXPECT_FALSE(w->statusLabel->isVisible());
    EXPECT_FALSE(w->notFoundLabel->isVisible());
    EXPECT_TRUE(w->lyricsTimer->isActive());
    EXPECT_EQ(w->lyricsTimer->interval(), 10);
    EXPECT_EQ(w->lines[5]->text(), QStringLiteral("second"));
    EXPECT_EQ(w->statusLabel->text(), Ui("正在搜索歌词..."));

    // Song 2 has no lyric file: the not-found label shows, the labels are emptied and the timer
    // stops, but the store keeps the previous two entries.
    StartSong(2);
    EXPECT_TRUE(w->notFoundLabel->isVisible());
    EXPECT_FALSE(w->statusLabel->isVisible());
    EXPECT_FALSE(w->lyricsTimer->isActive());
    EXPECT_EQ(Texts(), std::vector<QString>(11, QString()));
    EXPECT_EQ(store.Snapshot()->Count(), 2u);  // the tables keep the last lyrics

    // The 10 ms view follows the position once lyrics are shown again.
    StartSong(1);
    media.Play(0);
    // Waiting lets several 10 ms ticks run, so the view follows the position back to 0 without an
    // explicit call.
    QTest::qWait(60);
    EXPECT_EQ(w->lines[5]->text(), QStringLiteral("first"));
}

TEST_F(LyricsWindowTest, ViewSleepsWhilePausedAndFollowsAgainOnResume) {
    playlist.AddSongEntry(Put("a.mp3", "x"));
    Put("a.lrc", "[00:00.00]first\n[00:01.00]second");
    playlist.AddSongEntry(Put("b.mp3", "x"));
    controller.Open();
    LyricsWindow* w = controller.Window();
    media.Open(playlist.SongPath(1));
    media.Play(0);
    StartSong(1);
    ASSERT_TRUE(w->lyricsTimer->isActive());

    // Within 40 ms of the pause the timer has stopped itself, and the last written line stays.
    media.Pause();
    QTest::qWait(40);
    EXPECT_FALSE(w->lyricsTimer->isActive());
    EXPECT_EQ(w->lines[5]->text(), QStringLiteral("first"));

    // ResumeView restarts the timer at 10 ms. Advancing 1500 ms passes the 1000 ms entry, so the
    // next tick writes "second".
    media.Play(-1);
    controller.ResumeView();
    EXPECT_TRUE(w->lyricsTimer->isActive());
    EXPECT_EQ(w->lyricsTimer->interval(), 10);
    media.Advance(1500);
    QTest::qWait(40);
    EXPECT_EQ(w->lines[5]->text(), QStringLiteral("second"));

    // Without lyrics, or after the song ended, there is nothing to follow.
    StartSong(2);
    controller.ResumeView();
    EXPECT_FALSE(w->lyricsTimer->isActive());
    StartSong(1);
    // After StopViewTimer, ResumeView does not restart the timer even though song 1 has lyrics.
    controller.StopViewTimer();
    controller.ResumeView();
    EXPECT_FALSE(w->lyricsTimer->isActive());
}

// Each tick sets the next interval to the time left until the following entry, with
// kViewIdleTickMs as the cap. At 9990 the entry at 10000 is 10 ms away, at 10000 the 10040 entry
// is 40 ms away, at 10039 it is 1 ms away, and at 0 or past the last entry the idle cap applies.
TEST_F(LyricsWindowTest, ViewWakesWhenTheNextLineIsDue) {
    playlist.AddSongEntry(Put("a.mp3", "x"));
    Put("a.lrc", "[00:00.00]first\n[00:10.00]second\n[00:10.04]third");
    controller.Open();
    LyricsWindow* w = controller.Window();
    media.Open(playlist.SongPath(1));
    struct Case {
        int position, interval;
    } cases[] = {
        {0, LyricsController::kViewIdleTickMs},  // 10 s away: the idle cap
        {9990, 10},
        {10000, 40},
        {10039, 1},
        {10040, LyricsController::kViewIdleTickMs},  // no line follows
    };
    for (const Case& c : cases) {
        media.Play(c.position);
        StartSong(1);
        const int line = c.position >= 10040 ? 3 : c.position >= 10000 ? 2 : 1;
        // The first tick, 10 ms after the lyrics appear, aims the next one.
        const auto aimed = [&] {
            return w->lyricsTimer->interval() == c.interval &&
                   controller.View().LastShownLine() == line;
        };
        // The first tick arrives asynchronously, so the check polls in 5 ms steps for up to 3
        // seconds until both the interval and the line match. The expectations then report any
        // mismatch.
        for (int waited = 0; !aimed() && waited < 3000; waited += 5) QTest::qWait(5);
        EXPECT_EQ(w->lyricsTimer->interval(), c.interval) << c.position;
        EXPECT_EQ(controller.View().LastShownLine(), line) << c.position;
    }
}

// Without a current song, Associate still opens the file dialog, once, but drops the choice: the
// link stays a space and nothing is saved.
TEST_F(LyricsWindowTest, AssociationStoresTheLinkOnlyForACurrentSong) {
    const LocalText lrc = Put("own.lrc", "[00:00]mine");
    playlist.AddSongEntry(Put("a.mp3", "x"));
    controller.Open();
    dialogs.fileAnswers.push_back({lrc});
    controller.Associate();  // no current song: the choice is dropped
    EXPECT_EQ(playlist.LyricLink(1), " ");
    EXPECT_EQ(saves, 0);
    ASSERT_EQ(dialogs.openCalls.size(), 1u);
    EXPECT_EQ(dialogs.openCalls[0].text, Local("打开歌词文件"));
    EXPECT_EQ(dialogs.openCalls[0].title, Local("歌词文件（*.lrc）|*.lrc"));

    playlist.SetCurrentIndex(1);
    media.Open(playlist.SongPath(1));
    media.Play(0);
    // No answer is queued, so the dialog counts as cancelled and again nothing is saved.
    controller.Associate();  // cancelled
    EXPECT_EQ(saves, 0);

    dialogs.fileAnswers.push_back({lrc});
    // With a current song and an answer, the button stores the link, runs the saver once, and
    // loads and follows the associated file at once.
    QTest::mouseClick(controller.Window()->associateButton, Qt::LeftButton);
    EXPECT_EQ(playlist.LyricLink(1), lrc);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(controller.Window()->lines[5]->text(), QStringLiteral("mine"));
    EXPECT_TRUE(controller.Window()->lyricsTimer->isActive());
}

TEST_F(LyricsWindowTest, ToggleClosesAndReopensDockedWithTheCurrentLyrics) {
    playlist.AddSongEntry(Put("a.mp3", "x"));
    Put("a.lrc", "[00:00]sung");
    controller.Open();
    // Toggle on an open window closes it; the flush then deletes it.
    controller.Toggle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller.Window(), nullptr);

    playlist.SetCurrentIndex(1);
    media.Open(playlist.SongPath(1));
    media.Play(0);
    // The store is emptied, so "sung" can only come from a new search of a.lrc when the window
    // reopens. The window docks at 352,60 from the main window's new place.
    Fill(store, {});
    main.move(50, 60);  // a closed window follows nothing
    controller.Toggle();
    LyricsWindow* w = controller.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pos(), QPoint(50 + 302, 60));
    EXPECT_TRUE(dock.lyricsDocked);
    EXPECT_EQ(w->lines[5]->text(), QStringLiteral("sung"));  // searched before it returned
    EXPECT_TRUE(w->lyricsTimer->isActive());
}

// With no current song, opening leaves the product-name status text, the placeholder spaces and an
// idle timer.
TEST_F(LyricsWindowTest, OpeningWithoutASongSearchesNothing) {
    controller.Open();
    LyricsWindow* w = controller.Window();
    EXPECT_EQ(w->statusLabel->text(), Ui("Tavimo音乐播放器"));
    EXPECT_EQ(Texts(), std::vector<QString>(11, QStringLiteral(" ")));
    EXPECT_FALSE(w->lyricsTimer->isActive());
}

TEST_F(LyricsWindowTest, AboutBoxAndMinimiseFollowTheMainWindow) {
    controller.Open();
    // The About button sends a single OK-only message through the dialogs part. rfind starting at
    // 0 checks only that the text begins with the given line.
    controller.Window()->aboutButton->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, Local("Tavimo音乐播放器"));
    EXPECT_EQ(dialogs.messages[0].flags, kMbOk);
    EXPECT_EQ(dialogs.messages[0].text.rfind(
                  Local("    Tavimo音乐播放器是一款小巧精致的播放器，\r\n"), 0),
              0u);

    // Minimising the main window hides the lyrics window, and restoring it shows the lyrics window
    // again.
    main.showMinimized();
    EXPECT_FALSE(controller.Window()->isVisible());
    main.showNormal();
    EXPECT_TRUE(controller.Window()->isVisible());
}

}  // namespace
}  // namespace tavimo
