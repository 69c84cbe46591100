/*
 * Works with the X server through Qt's XCB connection. It can keep a window out of the taskbar and
 * pager, blank its caption, read the frame the window manager draws, check held mouse buttons and
 * watch for frame changes. Each function first fetches the connection. When there is none, as
 * outside X11, it does nothing or returns an empty or fallback result. Atoms are interned on each
 * call, with their requests sent before the replies are awaited.
 */
#include "common/qt/x11window.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <array>
#include <vector>

namespace tavimo {

namespace {

// Several atoms in one round trip: every request is sent before the first reply is awaited.
template <std::size_t N>
std::array<xcb_atom_t, N> Atoms(xcb_connection_t* connection, const char* const (&names)[N]) {
    // The second argument, 0, asks the server to create any atom that does not exist yet.
    std::array<xcb_intern_atom_cookie_t, N> cookies;
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] =
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(names[i])), names[i]);
    std::array<xcb_atom_t, N> atoms;
    for (std::size_t i = 0; i < N; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        // A failed request gives XCB_ATOM_NONE for that name.
        atoms[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(reply);
    }
    return atoms;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    return Atoms(connection, {name})[0];
}

xcb_connection_t* Connection() {
    // This is null when there is no application or it is not running on X11, and every caller then
    // falls back.
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

void MarkOwnedWindow(QWindow* window) {
    xcb_connection_t* c = Connection();
    if (!window || !c) return;
    // winId() creates the native window if it does not exist yet, so the properties land on the
    // window that will be shown.
    const auto id = static_cast<xcb_window_t>(window->winId());

    // Runs as the lyrics window opens, before either window's first frame: two round trips to
    // the X server, not six.
    const auto [stateAtom, skipTaskbar, skipPager, nameAtom, utf8] =
        Atoms(c, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                  "_NET_WM_NAME", "UTF8_STRING"});
    // Qt merges its own states into what the property holds when it maps the window; the window
    // manager drops the property when the window is withdrawn, so this runs before every show.
    std::vector<xcb_atom_t> states;
    // Reads up to 1024 atoms of the current state, so that states already set are kept rather than
    // replaced.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, id, stateAtom, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
        if (reply->format == 32) {
            const auto* held = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The value length is in bytes, four per atom.
            states.assign(held, held + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
    }
    // Each skip state is added at most once, and only when its atom could be interned.
    for (const xcb_atom_t atom : {skipTaskbar, skipPager}) {
        if (atom != XCB_ATOM_NONE && std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, stateAtom, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());

    // Zero-length values in both the EWMH name and the older WM_NAME leave the caption empty.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, nameAtom, utf8, 8, 0, "");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    // Flushing sends the queued requests at once; no reply is awaited.
    xcb_flush(c);
}

QMargins FrameExtents(QWindow* window) {
    xcb_connection_t* c = Connection();
    if (!window || !c) return {};
    // Interning the atom costs a round trip of its own on every call.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()),
                         Atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4);
    QMargins margins;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
        // Only a full set of four 32-bit values is accepted; anything else leaves all margins at
        // zero.
        if (reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
            // left, right, top, bottom
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // QMargins takes left, top, right, bottom, so the property's second and third values
            // trade places.
            margins = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]),
                               static_cast<int>(v[1]), static_cast<int>(v[3]));
        }
        free(reply);
    }
    return margins;
}

bool MouseButtonsHeld() {
    xcb_connection_t* c = Connection();
    if (!c) return QGuiApplication::mouseButtons() != Qt::NoButton;
    // The pointer is queried on the first screen's root window; the mask covers buttons one to
    // three only.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
    // A failed query counts as no button held.
    if (!reply) return false;
    const bool held = reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3);
    free(reply);
    return held;
}

FrameWatcher::FrameWatcher(QWindow* window, std::function<void()> changed)
    : QObject(window), window_(window), changed_(std::move(changed)) {
    xcb_connection_t* c = Connection();
    // Outside X11, atom_ stays 0 and no filter is installed; the destructor checks atom_ before
    // removing the filter.
    if (!c) return;
    atom_ = Atom(c, "_NET_FRAME_EXTENTS");
    qApp->installNativeEventFilter(this);
}

FrameWatcher::~FrameWatcher() {
    if (atom_ && qApp) qApp->removeNativeEventFilter(this);
}

bool FrameWatcher::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Masking off the top bit also lets through notifications that other clients sent.
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    // Only a change of the frame extents on this window triggers the callback. The queued call is
    // dropped if the watcher is destroyed first.
    if (property->atom == atom_ && property->window == window_->winId()) {
        // After Qt has seen the event too.
        QMetaObject::invokeMethod(
            this, [this] { changed_(); }, Qt::QueuedConnection);
    }
    // Events are never swallowed, so Qt handles them as usual.
    return false;
}

}  // namespace tavimo
