#include "platform/window/WindowManager.h"

#include <qpa/qplatformscreen.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/window/XcbConnection.h"

namespace ormidon {
namespace {

using xcb_internal::Atom;
using xcb_internal::Atoms;
using xcb_internal::Connection;
using xcb_internal::IsWindowId;
using xcb_internal::kNoAtom;
using xcb_internal::Reply;

constexpr xcb_window_t kNoWindow = 0;

xcb_window_t Root(xcb_connection_t* connection) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : kNoWindow;
}

// The 32-bit values of `window`'s property of type `type`, at most `most`; empty when the
// window or the property is not there or is of another type.
std::vector<uint32_t> Values(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                             xcb_atom_t type, uint32_t most = 4096) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, most), &error));
    std::free(error);
    if (!reply || reply->format != 32 || reply->type != type) return {};
    const int bytes = xcb_get_property_value_length(reply.get());
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(data, data + std::max(bytes, 0) / 4);
}

// True when the window manager has taken `window` on: it is mapped, or it keeps a WM_STATE
// on it (an iconified window is unmapped but still its). Such a window's state is the window
// manager's to keep.
bool Managed(xcb_connection_t* connection, xcb_window_t window) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), &error));
    std::free(error);
    if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED) return true;
    const xcb_atom_t wmState = Atom(connection, "WM_STATE");
    return wmState != kNoAtom && !Values(connection, window, wmState, wmState, 1).empty();
}

// Sends the window manager a request about `window` (a client message to the root).
void AskWindowManager(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                      uint32_t first, uint32_t second, uint32_t third, uint32_t fourth,
                      uint32_t fifth = 0) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = first;
    message.data.data32[1] = second;
    message.data.data32[2] = third;
    message.data.data32[3] = fourth;
    message.data.data32[4] = fifth;
    xcb_send_event(connection, 0, Root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

// Asks the window manager to restack window `id` by `mode` (above or below), against
// `sibling` or, when that is 0, its whole layer (_NET_RESTACK_WINDOW as a pager asks it,
// source 2, which activates nothing).
bool Restack(uint64_t id, uint64_t sibling, uint32_t mode) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(id) || (sibling != 0 && !IsWindowId(sibling)))
        return false;
    const xcb_atom_t restack = Atom(connection, "_NET_RESTACK_WINDOW");
    if (restack == kNoAtom) return false;
    AskWindowManager(connection, static_cast<xcb_window_t>(id), restack, 2,
                     static_cast<xcb_window_t>(sibling), mode, 0);
    xcb_flush(connection);
    return true;
}

// Asks that `window` be no longer modal for the window manager. A managed window's state
// belongs to the window manager and changes by request only; a window not yet mapped still
// has the state that Qt wrote, which the manager reads when it takes the window on. The
// request goes out then as well, for a manager that is taking the window on right now.
void DropModalState(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t modal = Atom(connection, "_NET_WM_STATE_MODAL");
    if (state == kNoAtom || modal == kNoAtom) return;
    if (!Managed(connection, window)) {
        std::vector<uint32_t> states = Values(connection, window, state, XCB_ATOM_ATOM);
        const auto kept = std::remove(states.begin(), states.end(), modal);
        if (kept != states.end()) {
            states.erase(kept, states.end());
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                                static_cast<uint32_t>(states.size()), states.data());
        }
    }
    AskWindowManager(connection, window, state, 0 /* remove */, modal, 0, 1 /* an application */);
}

// The top-level window (a child of the root) that holds `window`; 0 when there is none.
xcb_window_t TopLevelOf(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_window_t root = Root(connection);
    // Window trees are shallow; a bound keeps a tree that changes meanwhile from looping.
    for (int depth = 0; depth < 64 && window != kNoWindow && window != root; ++depth) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), &error));
        std::free(error);
        if (!tree) return kNoWindow;
        if (tree->parent == root) return window;
        window = tree->parent;
    }
    return kNoWindow;
}

// _NET_WM_MOVERESIZE's directions and button.
constexpr uint32_t kMoveDirection = 8;
constexpr uint32_t kCancelDirection = 11;
constexpr uint32_t kLeftButton = 1;

// True when the window manager lists `atom` among the requests it takes (_NET_SUPPORTED).
bool Supported(xcb_connection_t* connection, xcb_atom_t atom) {
    if (atom == kNoAtom) return false;
    const std::vector<uint32_t> supported =
        Values(connection, Root(connection), Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), atom) != supported.end();
}

}  // namespace

bool WindowManagerRuns() {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return false;
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    if (check == kNoAtom) return false;
    const std::vector<uint32_t> named =
        Values(connection, Root(connection), check, XCB_ATOM_WINDOW, 1);
    if (named.size() != 1 || named[0] == kNoWindow) return false;
    // A window manager that ended may leave the root's property behind, not its window.
    const std::vector<uint32_t> again = Values(connection, named[0], check, XCB_ATOM_WINDOW, 1);
    return again.size() == 1 && again[0] == named[0];
}

bool IsManagedWindowOf(uint64_t id, int64_t pid) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(id) || pid <= 0) return false;
    const auto window = static_cast<xcb_window_t>(id);
    const std::vector<uint32_t> clients =
        Values(connection, Root(connection), Atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (std::find(clients.begin(), clients.end(), window) == clients.end()) return false;
    const std::vector<uint32_t> owner =
        Values(connection, window, Atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
    return owner.size() == 1 && static_cast<int64_t>(owner[0]) == pid;
}

std::optional<WindowFrame> FrameOfWindow(uint64_t id) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(id)) return std::nullopt;
    const auto window = static_cast<xcb_window_t>(id);
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), &error));
    std::free(error);
    error = nullptr;
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, Root(connection), 0, 0), &error));
    std::free(error);
    if (!geometry || !origin) return std::nullopt;
    // Left, right, top, bottom; none without a frame.
    std::vector<uint32_t> extents =
        Values(connection, window, Atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    if (extents.size() != 4) extents.assign(4, 0);
    // Borders beyond any screen are no borders.
    for (uint32_t& extent : extents) extent = std::min<uint32_t>(extent, 4096);
    // The frame in the display's pixels, mapped through the screen that shows its middle (its
    // top left need not be the display's, and each screen has its own scale).
    const QRect onDisplay =
        QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height)
            .marginsAdded(QMargins(static_cast<int>(extents[0]), static_cast<int>(extents[2]),
                                   static_cast<int>(extents[1]), static_cast<int>(extents[3])));
    const ScreenScale screen = ScreenScaleAtDisplayPixel(onDisplay.center());
    const auto scaled = [&screen](int64_t value) {
        return static_cast<int>(std::lround(static_cast<qreal>(value) / screen.ratio));
    };
    const QMargins borders(scaled(extents[0]), scaled(extents[2]), scaled(extents[1]),
                           scaled(extents[3]));
    const QPoint topLeft = FromDisplayPixels(onDisplay.topLeft(), screen).toPoint();
    return WindowFrame{QRect(topLeft, QSize(scaled(onDisplay.width()), scaled(onDisplay.height()))),
                       borders};
}

bool WindowTie::Tie(QWidget* window, uint64_t owner) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || window == nullptr || !window->isWindow() || !window->isVisible() ||
        !IsWindowId(owner))
        return false;
    const auto self = static_cast<xcb_window_t>(window->winId());
    const auto ownerWindow = static_cast<uint32_t>(owner);
    // A show wrote Qt's choice anew: that is what Release gives back.
    const std::vector<uint32_t> before =
        Values(connection, self, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
    if (before.size() == 1 && before[0] != ownerWindow)
        m_previous = before[0];
    else if (before.empty())
        m_previous = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, self, XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &ownerWindow);
    DropModalState(connection, self);
    xcb_flush(connection);
    m_window = self;
    return true;
}

void WindowTie::Release() {
    xcb_connection_t* connection = Connection();
    if (connection != nullptr && m_window != 0) {
        if (m_previous != 0)
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m_window,
                                XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &m_previous);
        else
            xcb_delete_property(connection, m_window, XCB_ATOM_WM_TRANSIENT_FOR);
        xcb_flush(connection);
    }
    m_window = 0;
    m_previous = 0;
}

bool RaiseWithoutActivating(uint64_t id, uint64_t sibling) {
    return Restack(id, sibling, XCB_STACK_MODE_ABOVE);
}

bool LowerUnder(uint64_t id, uint64_t sibling) {
    return IsWindowId(sibling) && Restack(id, sibling, XCB_STACK_MODE_BELOW);
}

std::optional<KeyboardHolder> KeyboardHolderNow() {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return std::nullopt;
    const xcb_window_t root = Root(connection);
    xcb_window_t window = kNoWindow;
    if (WindowManagerRuns()) {
        const std::vector<uint32_t> active =
            Values(connection, root, Atom(connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
        window = active.size() == 1 ? active[0] : kNoWindow;
    } else {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), &error));
        std::free(error);
        if (!focus) return std::nullopt;
        window = focus->focus;
        if (window == XCB_INPUT_FOCUS_POINTER_ROOT) {
            // The keyboard goes to the window under the pointer.
            error = nullptr;
            Reply<xcb_query_pointer_reply_t> pointer(
                xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), &error));
            std::free(error);
            window = pointer ? pointer->child : kNoWindow;
        }
        window = TopLevelOf(connection, window);
    }
    if (window == root) window = kNoWindow;
    KeyboardHolder holder;
    holder.window = window;
    if (window != kNoWindow) {
        const std::vector<uint32_t> pid =
            Values(connection, window, Atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
        if (pid.size() == 1) holder.pid = pid[0];
    }
    return holder;
}

bool IsDesktopOrDock(uint64_t id) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(id)) return false;
    // The types are listed by preference: the window manager takes the first it knows, and
    // every one knows the standard ones. A type of a vendor's own comes before them at most.
    static constexpr const char* kNames[] = {
        "_NET_WM_WINDOW_TYPE",         "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK",
        "_NET_WM_WINDOW_TYPE_NORMAL",  "_NET_WM_WINDOW_TYPE_DIALOG",  "_NET_WM_WINDOW_TYPE_UTILITY",
        "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",    "_NET_WM_WINDOW_TYPE_SPLASH"};
    const auto atoms = Atoms(connection, kNames);
    const std::vector<uint32_t> types =
        Values(connection, static_cast<xcb_window_t>(id), atoms[0], XCB_ATOM_ATOM, 32);
    const xcb_atom_t desktop = atoms[1];
    const xcb_atom_t dock = atoms[2];
    for (const uint32_t type : types) {
        if (type == kNoAtom || std::find(atoms.begin() + 1, atoms.end(), type) == atoms.end())
            continue;
        return type == desktop || type == dock;
    }
    return false;
}

QPointF ToDisplayPixels(QPointF global, const ScreenScale& screen) {
    return (global - QPointF(screen.topLeft)) * screen.ratio + QPointF(screen.displayTopLeft);
}

QPointF FromDisplayPixels(QPointF display, const ScreenScale& screen) {
    return (display - QPointF(screen.displayTopLeft)) / screen.ratio + QPointF(screen.topLeft);
}

namespace {

ScreenScale ScaleOf(const QScreen* screen) {
    if (screen == nullptr) return {};
    ScreenScale scale;
    scale.topLeft = screen->geometry().topLeft();
    scale.displayTopLeft =
        screen->handle() != nullptr ? screen->handle()->geometry().topLeft() : scale.topLeft;
    scale.ratio = screen->devicePixelRatio();
    return scale;
}

}  // namespace

ScreenScale ScreenScaleAt(QPoint global, const QWindow* window) {
    const QScreen* screen = QGuiApplication::screenAt(global);
    if (screen == nullptr && window != nullptr) screen = window->screen();
    return ScaleOf(screen);
}

ScreenScale ScreenScaleAtDisplayPixel(QPoint display) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        if (screen->handle() != nullptr && screen->handle()->geometry().contains(display))
            return ScaleOf(screen);
    return ScaleOf(QGuiApplication::primaryScreen());
}

bool StartWindowManagerMove(QWindow* window, QPoint pressedAt) {
    if (window == nullptr) return false;
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return window->startSystemMove();
    const xcb_atom_t moveResize = Atom(connection, "_NET_WM_MOVERESIZE");
    if (!WindowManagerRuns() || !Supported(connection, moveResize)) return false;
    // The display's pixels, through the screen pressed on (its top left need not be the
    // display's); the window manager takes the pointer, so this program lets go.
    const QPoint at = ToDisplayPixels(pressedAt, ScreenScaleAt(pressedAt, window)).toPoint();
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    AskWindowManager(connection, static_cast<xcb_window_t>(window->winId()), moveResize,
                     static_cast<uint32_t>(at.x()), static_cast<uint32_t>(at.y()), kMoveDirection,
                     kLeftButton, 1 /* an application */);
    xcb_flush(connection);
    return true;
}

void CancelWindowManagerMove(QWindow* window) {
    xcb_connection_t* connection = Connection();
    if (window == nullptr || connection == nullptr) return;
    const xcb_atom_t moveResize = Atom(connection, "_NET_WM_MOVERESIZE");
    if (moveResize == kNoAtom) return;
    AskWindowManager(connection, static_cast<xcb_window_t>(window->winId()), moveResize, 0, 0,
                     kCancelDirection, kLeftButton, 1 /* an application */);
    xcb_flush(connection);
}

// ---- A modal loop of this program's own

bool DropWindowManagerModality(QWidget* window) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || window == nullptr || !window->isWindow() || !window->isVisible())
        return false;
    DropModalState(connection, static_cast<xcb_window_t>(window->winId()));
    xcb_flush(connection);
    return true;
}

// ---- The windows of another process in this program's order of windows

bool IsShownWindowOf(uint64_t id, int64_t pid) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsManagedWindowOf(id, pid)) return false;
    // Listed as soon as it is taken on; viewable once placed, framed and mapped with its frame.
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(id)), &error));
    std::free(error);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<uint64_t> StackingOrder() {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return {};
    const std::vector<uint32_t> order =
        Values(connection, Root(connection), Atom(connection, "_NET_CLIENT_LIST_STACKING"),
               XCB_ATOM_WINDOW);
    return {order.begin(), order.end()};
}

bool StackedInOrder(const std::vector<uint64_t>& order) {
    const std::vector<uint64_t> stacking = StackingOrder();
    auto from = stacking.begin();
    for (const uint64_t window : order) {
        from = std::find(from, stacking.end(), window);
        if (from == stacking.end()) return false;
        ++from;
    }
    return true;
}

uint64_t WindowBeneath(uint64_t id) {
    const std::vector<uint64_t> stacking = StackingOrder();
    const auto at = std::find(stacking.begin(), stacking.end(), id);
    return at == stacking.end() || at == stacking.begin() ? 0 : *(at - 1);
}

bool GiveKeyboardTo(uint64_t id) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(id)) return false;
    const xcb_atom_t active = Atom(connection, "_NET_ACTIVE_WINDOW");
    if (active == kNoAtom) return false;
    // Source 2, as a pager asks for the user: window managers that keep a new window from
    // taking the keyboard by itself take this one. No time: now.
    AskWindowManager(connection, static_cast<xcb_window_t>(id), active, 2, XCB_CURRENT_TIME,
                     kNoWindow, 0);
    xcb_flush(connection);
    return true;
}

}  // namespace ormidon
