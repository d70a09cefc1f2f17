/*
 * Sends the window manager EWMH move requests for a window over Qt's own xcb connection.
 * StartWindowManagerMove checks that a window manager runs and lists _NET_WM_MOVERESIZE in the
 * root's _NET_SUPPORTED, turns the press point into the display's pixels, lets go of this
 * program's pointer grab and sends the move message to the root. CancelWindowManagerMove sends the
 * same message with the cancel direction. Off X11 the start falls back on Qt's startSystemMove.
 * Atoms are interned anew on each call, with no cache.
 */
#include "platform/window/WindowManagerMove.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/window/WindowManager.h"

namespace ormidon {
namespace {

// _NET_WM_MOVERESIZE's directions and button.
constexpr uint32_t kMoveDirection = 8;
// 11 is EWMH's cancel direction, which ends a move the window manager has not taken yet; 8 above
// is its plain move.
constexpr uint32_t kCancelDirection = 11;
constexpr uint32_t kLeftButton = 1;
// 0 is X's None for windows and atoms alike, so it marks a lookup that failed.
constexpr xcb_window_t kNoWindow = 0;
constexpr xcb_atom_t kNoAtom = 0;

// Frees xcb's replies and errors with std::free, as xcb allocates them with malloc.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Qt's own connection: what is sent here follows what Qt sent before, in order.
xcb_connection_t* Connection() {
    if (qGuiApp == nullptr) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The first screen's root, where EWMH client messages go; kNoWindow when the setup lists no
// screen.
xcb_window_t Root(xcb_connection_t* connection) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : kNoWindow;
}

// Interns `name` with only_if_exists 0, so the server creates the atom when it has none; any error
// is freed, and kNoAtom comes back when no reply came.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        &error));
    std::free(error);
    return reply ? reply->atom : kNoAtom;
}

// True when a window manager runs and lists the move request among what it supports.
bool MoveSupported(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t moveResize) {
    if (!WindowManagerRuns()) return false;
    xcb_generic_error_t* error = nullptr;
    // At most 4096 atoms of the root's _NET_SUPPORTED are read, as 32-bit atoms only.
    Reply<xcb_get_property_reply_t> supported(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0,
                         4096),
        &error));
    std::free(error);
    if (!supported || supported->format != 32 || supported->type != XCB_ATOM_ATOM) return false;
    // The length is in bytes, so 48 bytes give 12 atoms; a negative length counts as none.
    const int count = std::max(xcb_get_property_value_length(supported.get()), 0) / 4;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    return std::find(atoms, atoms + count, moveResize) != atoms + count;
}

void SendMoveResize(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                    xcb_atom_t moveResize, QPoint at, uint32_t direction) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = moveResize;
    message.data.data32[0] = static_cast<uint32_t>(at.x());
    message.data.data32[1] = static_cast<uint32_t>(at.y());
    message.data.data32[2] = direction;
    message.data.data32[3] = kLeftButton;
    message.data.data32[4] = 1;  // asked by a normal application
    // Sent to the root with both substructure masks, as EWMH has client messages sent, so that the
    // window manager, which selects redirection on the root, receives it.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    // Flushed so the request leaves at once rather than at Qt's next flush.
    xcb_flush(connection);
}

}  // namespace

bool StartWindowManagerMove(QWindow* window, QPoint pressedAt) {
    if (window == nullptr) return false;
    xcb_connection_t* connection = Connection();
    // No X11 connection: Qt's platform move is tried instead and its result returned.
    if (connection == nullptr) return window->startSystemMove();
    const xcb_window_t root = Root(connection);
    const xcb_atom_t moveResize = Atom(connection, "_NET_WM_MOVERESIZE");
    if (root == kNoWindow || moveResize == kNoAtom || !MoveSupported(connection, root, moveResize))
        return false;
    // The display's pixels; the window manager takes the pointer, so this program lets go.
    const QPoint at = (QPointF(pressedAt) * window->devicePixelRatio()).toPoint();
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    SendMoveResize(connection, root, static_cast<xcb_window_t>(window->winId()), moveResize, at,
                   kMoveDirection);
    return true;
}

void CancelWindowManagerMove(QWindow* window) {
    xcb_connection_t* connection = Connection();
    // Does nothing without a window or off X11; unlike the start, it does not check that a window
    // manager runs or supports the request, and sends the point (0, 0).
    if (window == nullptr || connection == nullptr) return;
    const xcb_window_t root = Root(connection);
    const xcb_atom_t moveResize = Atom(connection, "_NET_WM_MOVERESIZE");
    if (root == kNoWindow || moveResize == kNoAtom) return;
    SendMoveResize(connection, root, static_cast<xcb_window_t>(window->winId()), moveResize,
                   QPoint(), kCancelDirection);
}

}  // namespace ormidon
