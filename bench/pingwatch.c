// Starts a program and pings its first top-level window the way a window manager does
// (_NET_WM_PING), one ping at a time, for a while after the window is mapped. A ping answered
// late means the program's user-interface thread was busy that long.
//
//   pingwatch [--seconds S] [--timeout S] [--then COMMAND] -- PROGRAM [ARGS...]
//
// Prints "first_ms=..." (launch -> first ping answered, the window answering at all) and
// "max_ms=..." (the longest wait for an answer after that, over S seconds, default 5);
// "=timeout" when no answer came in time. With --then, COMMAND runs through sh once the first
// answer came, with WINDOW set to the window's id (to click in it with xdotool, say).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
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

static void EndChild(pid_t pid) {
    kill(-pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, NULL, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, NULL, 0);
}

static void SendPing(Display* display, Window window, Atom protocols, Atom ping, long serial) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)ping;
    event.xclient.data.l[1] = serial;  // the timestamp field, echoed back
    event.xclient.data.l[2] = (long)window;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

int main(int argc, char** argv) {
    double seconds = 5, timeoutMs = 60000;
    const char* then = NULL;
    int i = 1;
    for (; i < argc; ++i) {
        if (!strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = atof(argv[++i]);
        else if (!strcmp(argv[i], "--timeout") && i + 1 < argc)
            timeoutMs = atof(argv[++i]) * 1e3;
        else if (!strcmp(argv[i], "--then") && i + 1 < argc)
            then = argv[++i];
        else if (!strcmp(argv[i], "--")) {
            ++i;
            break;
        } else
            break;
    }
    if (i >= argc) {
        fprintf(stderr, "usage: %s [--seconds S] [--timeout S] [--then CMD] -- PROGRAM [ARGS...]\n",
                argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "pingwatch: cannot open the X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // Maps of top-level windows reach us here, and the answers to pings, which Qt sends to the root
    // window for its structure-notify listeners.
    XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);
    XSync(display, False);

    const double start = NowMs();
    pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        setpgid(0, 0);
        close(ConnectionNumber(display));
        execvp(argv[i], argv + i);
        perror("execvp");
        _exit(127);
    }
    setpgid(pid, pid);

    Window window = 0;
    double firstMs = -1, maxMs = 0, sentAt = 0, until = start + timeoutMs;
    long serial = 0, awaited = -1;
    pid_t thenPid = 0;
    for (;;) {
        const double now = NowMs();
        if (now >= until) break;
        if (waitpid(pid, NULL, WNOHANG) == pid) {
            pid = 0;
            break;
        }
        // Until the first answer, pings go every 20 ms: one that arrives before the program
        // set its window up goes unanswered. After that, one at a time.
        if (window && (awaited < 0 || (firstMs < 0 && now - sentAt >= 20))) {
            awaited = ++serial;
            sentAt = now;
            SendPing(display, window, protocols, ping, awaited);
        }
        // A ping still unanswered counts as long as it has waited, also at the end.
        if (awaited >= 0 && firstMs >= 0 && now - sentAt > maxMs) maxMs = now - sentAt;
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        if (poll(&fd, 1, 10) < 0 && errno != EINTR) break;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (!window && event.type == MapNotify && !event.xmap.override_redirect) {
                window = event.xmap.window;
            } else if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                       (Atom)event.xclient.data.l[0] == ping &&
                       event.xclient.data.l[1] == awaited) {
                const double answered = NowMs();
                if (firstMs < 0) {
                    firstMs = answered - start;
                    until = answered + seconds * 1e3;
                    if (then) {
                        char id[32];
                        snprintf(id, sizeof id, "%lu", (unsigned long)window);
                        thenPid = fork();
                        if (thenPid == 0) {
                            setenv("WINDOW", id, 1);
                            close(ConnectionNumber(display));
                            execl("/bin/sh", "sh", "-c", then, (char*)NULL);
                            _exit(127);
                        }
                    }
                } else if (answered - sentAt > maxMs) {
                    maxMs = answered - sentAt;
                }
                awaited = -1;
            }
        }
        // Pings follow each other every 20 ms at most, so an idle program stays idle.
        if (awaited < 0 && firstMs >= 0) usleep(20000);
    }
    if (firstMs >= 0)
        printf("first_ms=%.1f\nmax_ms=%.1f\n", firstMs, maxMs);
    else
        printf("first_ms=timeout\nmax_ms=timeout\n");
    fflush(stdout);
    if (thenPid > 0) waitpid(thenPid, NULL, 0);
    if (pid > 0) EndChild(pid);
    return 0;
}
