// Starts a program and reports, in milliseconds after the launch, when its first top-level window
// is mapped on the X display (--map), when that window's first pixels are drawn (--paint: the
// first damage inside it, which is the frame a user first sees; a mapped window is still empty)
// and when its first sound stream appears on the PulseAudio server (--stream). All are events the
// helper subscribes to before the launch, so there is no polling delay in the figures. The
// program is ended once everything asked for was seen.
//
//   launchwatch [--map] [--paint] [--stream] [--timeout SECONDS] -- PROGRAM [ARGS...]
//
// Prints "map_ms=...", "paint_ms=..." and "stream_ms=..." on stdout ("=timeout" when not seen in
// time).
// Players open short-lived streams to probe the device at start-up; the song's stream is the
// first one still there kStreamLivesMs after it appeared, and its figure is when it appeared.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <poll.h>
#include <pulse/pulseaudio.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

enum { kStreamLivesMs = 500, kMaxStreams = 256 };

struct StreamEvent {
    double at;
    uint32_t index;
    int removed;
};

static int streamPipe[2] = {-1, -1};
static volatile int pulseReady;  // 1 ready, -1 failed

static void OnPulseState(pa_context* c, void* userdata) {
    (void)userdata;
    switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            pulseReady = 1;
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            pulseReady = -1;
            break;
        default:
            break;
    }
}

static void OnPulseEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t idx,
                         void* userdata) {
    (void)c, (void)userdata;
    if ((t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) return;
    const pa_subscription_event_type_t type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (type != PA_SUBSCRIPTION_EVENT_NEW && type != PA_SUBSCRIPTION_EVENT_REMOVE) return;
    // The time is taken here, on the mainloop thread, not when the main thread wakes up.
    struct StreamEvent event = {NowMs(), idx, type == PA_SUBSCRIPTION_EVENT_REMOVE};
    if (write(streamPipe[1], &event, sizeof event) < 0) perror("write");
}

static void EndChild(pid_t pid) {
    kill(-pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, NULL, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, NULL, 0);
}

int main(int argc, char** argv) {
    int wantMap = 0, wantPaint = 0, wantStream = 0;
    double timeoutMs = 20000;
    int i = 1;
    for (; i < argc; ++i) {
        if (!strcmp(argv[i], "--map"))
            wantMap = 1;
        else if (!strcmp(argv[i], "--paint"))
            wantPaint = wantMap = 1;
        else if (!strcmp(argv[i], "--stream"))
            wantStream = 1;
        else if (!strcmp(argv[i], "--timeout") && i + 1 < argc)
            timeoutMs = atof(argv[++i]) * 1e3;
        else if (!strcmp(argv[i], "--")) {
            ++i;
            break;
        } else
            break;
    }
    if (i >= argc || (!wantMap && !wantStream)) {
        fprintf(stderr,
                "usage: %s [--map] [--paint] [--stream] [--timeout S] -- PROGRAM [ARGS...]\n",
                argv[0]);
        return 2;
    }

    Display* display = NULL;
    if (wantMap) {
        display = XOpenDisplay(NULL);
        if (!display) {
            fprintf(stderr, "launchwatch: cannot open the X display\n");
            return 1;
        }
        // Top-level windows are children of the root window: their MapNotify reaches us here.
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }
    int damageEvent = 0;
    if (wantPaint) {
        int damageError;
        if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
            fprintf(stderr, "launchwatch: the X server has no DAMAGE extension\n");
            return 1;
        }
        // Drawing into any window on an uncomposited screen damages the root window: every
        // rectangle drawn is reported, and the first one inside the mapped window is its first
        // frame.
        XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
        XSync(display, False);
    }

    pa_threaded_mainloop* loop = NULL;
    if (wantStream) {
        if (pipe(streamPipe) != 0) return 1;
        loop = pa_threaded_mainloop_new();
        pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(loop), "launchwatch");
        pa_context_set_state_callback(context, OnPulseState, NULL);
        pa_context_set_subscribe_callback(context, OnPulseEvent, NULL);
        if (pa_context_connect(context, NULL, PA_CONTEXT_NOFLAGS, NULL) < 0 ||
            pa_threaded_mainloop_start(loop) < 0) {
            fprintf(stderr, "launchwatch: cannot reach the PulseAudio server\n");
            return 1;
        }
        double until = NowMs() + 5000;
        while (pulseReady == 0 && NowMs() < until) usleep(1000);
        if (pulseReady != 1) {
            fprintf(stderr, "launchwatch: PulseAudio connection failed\n");
            return 1;
        }
        // Wait for the server to confirm the subscription before the launch.
        pa_threaded_mainloop_lock(loop);
        pa_operation* op =
            pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK_INPUT, NULL, NULL);
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
            pa_threaded_mainloop_unlock(loop);
            usleep(1000);
            pa_threaded_mainloop_lock(loop);
        }
        pa_operation_unref(op);
        pa_threaded_mainloop_unlock(loop);
    }

    const double start = NowMs();
    pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        setpgid(0, 0);
        if (display) close(ConnectionNumber(display));
        execvp(argv[i], argv + i);
        perror("execvp");
        _exit(127);
    }
    setpgid(pid, pid);

    double mapMs = -1, paintMs = -1, streamMs = -1;
    int mapX = 0, mapY = 0, mapW = 0, mapH = 0;  // the mapped window, in root coordinates
    struct StreamEvent streams[kMaxStreams];  // appeared, with removed set once gone
    int streamCount = 0;
    while ((wantMap && mapMs < 0) || (wantPaint && paintMs < 0) || (wantStream && streamMs < 0)) {
        const double left = start + timeoutMs - NowMs();
        if (left <= 0) break;
        if (waitpid(pid, NULL, WNOHANG) == pid) {
            pid = 0;
            break;
        }
        struct pollfd fds[2];
        int n = 0;
        if ((wantMap && mapMs < 0) || (wantPaint && paintMs < 0))
            fds[n++] = (struct pollfd){ConnectionNumber(display), POLLIN, 0};
        if (wantStream && streamMs < 0) fds[n++] = (struct pollfd){streamPipe[0], POLLIN, 0};
        // The short cap notices a program that exits early and a stream that has lived long enough.
        const int wait = left < 100 ? (int)left + 1 : 100;
        if (poll(fds, n, wait) < 0 && errno != EINTR) break;
        while (display && (mapMs < 0 || (wantPaint && paintMs < 0)) && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            const double now = NowMs() - start;
            if (mapMs < 0 && event.type == MapNotify && !event.xmap.override_redirect) {
                mapMs = now;
                Window child;
                unsigned width, height, border, depth;
                Window root;
                int x, y;
                if (XGetGeometry(display, event.xmap.window, &root, &x, &y, &width, &height,
                                 &border, &depth) &&
                    XTranslateCoordinates(display, event.xmap.window, root, 0, 0, &mapX, &mapY,
                                          &child)) {
                    mapW = (int)width;
                    mapH = (int)height;
                }
            } else if (wantPaint && mapMs >= 0 && paintMs < 0 &&
                       event.type == damageEvent + XDamageNotify) {
                const XRectangle a = ((XDamageNotifyEvent*)&event)->area;
                if (a.x < mapX + mapW && a.x + a.width > mapX && a.y < mapY + mapH &&
                    a.y + a.height > mapY)
                    paintMs = now;
            }
        }
        for (int k = 0; k < n; ++k) {
            struct StreamEvent event;
            if (fds[k].fd != streamPipe[0] || !(fds[k].revents & POLLIN) ||
                read(streamPipe[0], &event, sizeof event) != sizeof event)
                continue;
            if (!event.removed && streamCount < kMaxStreams) streams[streamCount++] = event;
            for (int s = 0; event.removed && s < streamCount; ++s)
                if (streams[s].index == event.index) streams[s].removed = 1;
        }
        for (int s = 0; streamMs < 0 && s < streamCount; ++s)
            if (!streams[s].removed && NowMs() - streams[s].at >= kStreamLivesMs)
                streamMs = streams[s].at - start;
    }
    if (wantMap) {
        if (mapMs >= 0)
            printf("map_ms=%.1f\n", mapMs);
        else
            printf("map_ms=timeout\n");
    }
    if (wantPaint) {
        if (paintMs >= 0)
            printf("paint_ms=%.1f\n", paintMs);
        else
            printf("paint_ms=timeout\n");
    }
    if (wantStream) {
        if (streamMs >= 0)
            printf("stream_ms=%.1f\n", streamMs);
        else
            printf("stream_ms=timeout\n");
    }
    fflush(stdout);
    if (pid > 0) EndChild(pid);
    return 0;
}
