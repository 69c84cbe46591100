// Drags the real player's lyrics window by its title label as a user does, with the X server's
// test extension (press, move, release), and checks where it settles and whether it then follows
// the main window. Every wait polls a condition against a deadline.
//   tavimo-dockdrag MAIN_WINDOW LYRICS_WINDOW ROUNDS
// Exit status: the number of failed checks (0: all passed).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

struct Point {
    int x = 0, y = 0;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    bool operator==(Point o) const { return x == o.x && y == o.y; }
    bool operator!=(Point o) const { return !(*this == o); }
};

using Clock = std::chrono::steady_clock;

Display* display;
Window root;

// The window's client area on the screen, as the user sees it.
Point Where(Window w) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child);
    return {x, y};
}

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// True as soon as `ready` holds, false when `ms` milliseconds pass first.
bool WaitFor(int ms, const std::function<bool()>& ready) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!ready()) {
        if (Clock::now() > end) return false;
        Pause(2);
    }
    return true;
}

// True when `same` holds all through the next `ms` milliseconds: nothing moves late.
bool StaysFor(int ms, const std::function<bool()>& same) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (!same()) return false;
        Pause(5);
    }
    return same();
}

void PointerTo(Point p) {
    XTestFakeMotionEvent(display, -1, p.x, p.y, CurrentTime);
    XFlush(display);
}

void Button(bool down) {
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XFlush(display);
}

// Presses on `grab` (relative to the window's corner), moves the pointer in steps until the
// window's corner would be at `to`, and lets go. A careful user waits at each step for the
// window to follow; a hasty one lets go as soon as the pointer arrives.
bool Drag(Window w, Point grab, Point to, bool hasty) {
    const Point start = Where(w);
    const Point from = start + grab;
    PointerTo(from);
    XSync(display, False);
    Button(true);
    // Take hold: nudge the pointer until the window follows (a window manager's move begins
    // only once it has the pointer).
    int nudge = 0;
    const bool held = WaitFor(5000, [&] {
        PointerTo(from + Point{(nudge % 2) + 3, (nudge % 2) + 2});
        ++nudge;
        Pause(10);
        return Where(w) != start;
    });
    if (!held) {
        Button(false);
        std::printf("     the window did not follow the pointer\n");
        return false;
    }
    // A window manager counts the motion from where it took hold, a few pixels on: the window
    // then keeps this distance from the pointer.
    const Point begin = from + Point{(nudge - 1) % 2 + 3, (nudge - 1) % 2 + 2};
    Point hold = grab;
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        const Point p{begin.x + (to.x + grab.x - begin.x) * i / steps,
                      begin.y + (to.y + grab.y - begin.y) * i / steps};
        PointerTo(p);
        if (hasty) continue;
        if (i == 1) {
            WaitFor(3000, [&] {
                const Point before = Where(w);
                Pause(40);
                return Where(w) == before;
            });
            hold = p - Where(w);
        } else if (!WaitFor(3000, [&] { return Where(w) == p - hold; })) {
            const Point at = Where(w);
            std::printf("     step %d: the window is at (%d,%d), not (%d,%d)\n", i, at.x, at.y,
                        p.x - hold.x, p.y - hold.y);
        }
    }
    Button(false);
    XSync(display, False);
    return true;
}

struct Case {
    Point drop, settled;
    bool docked;
} const kCases[] = {
    {{310, 100}, {302, 100}, true},   // side by side
    {{323, 15}, {323, 0}, true},      // one pixel out of side reach; tops levelled
    {{323, 100}, {323, 100}, false},  // out of reach: free
    {{-300, 0}, {-302, 0}, true},     // on the left
    {{10, 390}, {0, 396}, true},      // below, left edges levelled
    {{-5, -380}, {0, -396}, true},    // above
    {{10, 10}, {0, 0}, true},         // covering the main window
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MAIN_WINDOW LYRICS_WINDOW ROUNDS\n", argv[0]);
        return 100;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 100;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "the X server has no test extension\n");
        return 100;
    }
    root = DefaultRootWindow(display);
    const Window main = std::strtoul(argv[1], nullptr, 0);
    const Window lyrics = std::strtoul(argv[2], nullptr, 0);
    const int rounds = std::atoi(argv[3]);
    // The title labels: the main window's at (16, 4) 168 x 24, the lyrics window's at (42, 2)
    // 48 x 24.
    const Point mainGrab{100, 16};
    const Point lyricsGrab{66, 14};
    const auto offset = [&] { return Where(lyrics) - Where(main); };

    int failures = 0;
    const auto started = Clock::now();
    // Room on every side for the cases: the main window near the middle of the screen.
    const Screen* screen = DefaultScreenOfDisplay(display);
    const Point home{screen->width / 2 - 150, screen->height / 2 - 100};
    Drag(main, mainGrab, home, false);
    if (!WaitFor(5000, [&] { return offset() == Point{302, 0}; })) {
        const Point o = offset();
        std::printf("FAIL the docked lyrics window did not follow the main window: (%d,%d)\n", o.x,
                    o.y);
        ++failures;
    }

    for (int round = 0; round < rounds; ++round) {
        for (const Case& c : kCases) {
            const bool hasty = (round % 2) == 1;
            const char* how = hasty ? "hasty  " : "careful";
            if (!Drag(lyrics, lyricsGrab, Where(main) + c.drop, hasty)) {
                ++failures;
                continue;
            }
            const bool settled = WaitFor(10000, [&] { return offset() == c.settled; }) &&
                                 StaysFor(300, [&] { return offset() == c.settled; });
            const Point at = offset();
            // Moving the main window shows whether the lyrics window is docked: it follows, or
            // stays where it is.
            const Point lyricsBefore = Where(lyrics);
            const Point shift = (round + &c - kCases) % 2 ? Point{-23, -17} : Point{23, 17};
            if (c.settled == Point{0, 0}) {
                // The lyrics window covers the main window's title label: moved as a program
                // would move it.
                const Point to = Where(main) + shift;
                XMoveWindow(display, main, to.x, to.y);
                XFlush(display);
                WaitFor(5000, [&] { return Where(main) == to; });
            } else {
                Drag(main, mainGrab, Where(main) + shift, false);
            }
            const bool followed =
                c.docked ? WaitFor(10000, [&] { return offset() == c.settled; })
                         : StaysFor(300, [&] { return Where(lyrics) == lyricsBefore; });
            const bool ok = settled && followed;
            if (!ok) ++failures;
            std::printf("%s round %d %s drop (%d,%d): settled at (%d,%d), want (%d,%d); %s\n",
                        ok ? "ok  " : "FAIL", round + 1, how, c.drop.x, c.drop.y, at.x, at.y,
                        c.settled.x, c.settled.y,
                        followed ? (c.docked ? "follows the main window"
                                             : "stays when the main window moves")
                                 : (c.docked ? "does NOT follow the main window"
                                             : "does NOT stay when the main window moves"));
            std::fflush(stdout);
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("%d drags in %.1f s, %d failed\n", rounds * 7, seconds, failures);
    XCloseDisplay(display);
    return failures > 99 ? 99 : failures;
}
