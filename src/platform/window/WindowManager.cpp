#include "platform/window/WindowManager.h"

#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformscreen.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UserTime.h"
#include "platform/window/ClientMachine.h"
#include "platform/window/UserActs.h"
#include "platform/window/Whereabouts.h"
#include "platform/window/XcbConnection.h"

namespace ormidon {
namespace {

using xcb_internal::AskValues;
using xcb_internal::Atom;
using xcb_internal::Atoms;
using xcb_internal::Connection;
using xcb_internal::IsWindowId;
using xcb_internal::kNoAtom;
using xcb_internal::PropertyAsked;
using xcb_internal::Reply;
using xcb_internal::Root;
using xcb_internal::TakeValues;
using xcb_internal::Values;

constexpr xcb_window_t kNoWindow = 0;

bool Contains(const std::vector<uint32_t>& values, uint32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The process that a window says is its own, asked for: its _NET_WM_PID, and the computer
// it runs on (WM_CLIENT_MACHINE), the longest name a computer has and a little more.
struct OwnerAsked {
    PropertyAsked pid;
    xcb_get_property_cookie_t machine;
};

OwnerAsked AskOwner(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom) {
    return {AskValues(connection, window, pidAtom, XCB_ATOM_CARDINAL, 1),
            xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLIENT_MACHINE,
                             XCB_GET_PROPERTY_TYPE_ANY, 0, 80)};
}

// The process asked for, 0 when the window names none, or names another computer than this
// one: the same number there is another process. A window that names no computer is taken
// at its word.
int64_t TakeOwner(xcb_connection_t* connection, const OwnerAsked& asked) {
    const std::vector<uint32_t> pid = TakeValues(connection, asked.pid);
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> machine(
        xcb_get_property_reply(connection, asked.machine, &error));
    std::free(error);
    if (pid.size() != 1 || pid[0] == 0) return 0;
    if (machine && machine->type != XCB_ATOM_NONE) {
        const std::string host = ThisHostName();
        // Not a text, or longer than any name: another computer's, or nobody's.
        if (machine->format != 8 || machine->bytes_after != 0) return 0;
        const int length = std::max(xcb_get_property_value_length(machine.get()), 0);
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(machine.get()));
        // Without a name of its own, this computer cannot tell: the process decides.
        if (!host.empty() &&
            !NamesHost(std::string_view(bytes, static_cast<std::size_t>(length)), host))
            return 0;
    }
    return pid[0];
}

void DiscardOwner(xcb_connection_t* connection, const OwnerAsked& asked) {
    xcb_discard_reply(connection, asked.pid.cookie.sequence);
    xcb_discard_reply(connection, asked.machine.sequence);
}

// True when `window` is listed by the window manager (_NET_CLIENT_LIST) and process `pid`
// of this computer says it is its own; with `attributes`, its attributes asked for in the
// same round trip.
bool ListedWindowOf(xcb_connection_t* connection, xcb_window_t window, int64_t pid,
                    Reply<xcb_get_window_attributes_reply_t>* attributes = nullptr) {
    static constexpr const char* kNames[] = {"_NET_CLIENT_LIST", "_NET_WM_PID"};
    const auto atoms = Atoms(connection, kNames);
    xcb_get_window_attributes_cookie_t attributesAsked{};
    if (attributes != nullptr) attributesAsked = xcb_get_window_attributes(connection, window);
    const PropertyAsked clients =
        AskValues(connection, Root(connection), atoms[0], XCB_ATOM_WINDOW);
    const OwnerAsked owner = AskOwner(connection, window, atoms[1]);
    if (attributes != nullptr) {
        xcb_generic_error_t* error = nullptr;
        attributes->reset(xcb_get_window_attributes_reply(connection, attributesAsked, &error));
        std::free(error);
    }
    const bool listed = Contains(TakeValues(connection, clients), window);
    return TakeOwner(connection, owner) == pid && listed;
}

// True when the window manager has taken `window` on: it is mapped, or it keeps a WM_STATE
// on it (an iconified window is unmapped but still its). Such a window's state is the window
// manager's to keep. Its _NET_WM_STATE (`state`), when asked for, comes in the same round trip.
bool Managed(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state = kNoAtom,
             std::vector<uint32_t>* states = nullptr) {
    const xcb_atom_t wmState = Atom(connection, "WM_STATE");
    const xcb_get_window_attributes_cookie_t attributesAsked =
        xcb_get_window_attributes(connection, window);
    const PropertyAsked wmStateAsked = AskValues(connection, window, wmState, wmState, 1);
    PropertyAsked statesAsked{};
    if (states != nullptr) statesAsked = AskValues(connection, window, state, XCB_ATOM_ATOM);
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, attributesAsked, &error));
    std::free(error);
    const bool kept = !TakeValues(connection, wmStateAsked).empty();
    if (states != nullptr) *states = TakeValues(connection, statesAsked);
    return (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED) ||
           (wmState != kNoAtom && kept);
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

// Asks the window manager to restack window `id` by `mode` (above or below) against
// `sibling` (_NET_RESTACK_WINDOW as a pager asks it, source 2, which activates nothing).
bool Restack(uint64_t id, uint64_t sibling, uint32_t mode) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(id) || !IsWindowId(sibling)) return false;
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
    static constexpr const char* kNames[] = {"_NET_WM_STATE", "_NET_WM_STATE_MODAL"};
    const auto [state, modal] = Atoms(connection, kNames);
    if (state == kNoAtom || modal == kNoAtom) return;
    std::vector<uint32_t> states;
    if (!Managed(connection, window, state, &states)) {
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
    return Contains(supported, atom);
}

// The check window that the root names (_NET_SUPPORTING_WM_CHECK), asked for: a window
// manager runs when that window names itself, which takes a second round trip.
PropertyAsked AskCheckWindow(xcb_connection_t* connection, xcb_atom_t check) {
    return AskValues(connection, Root(connection), check, XCB_ATOM_WINDOW, 1);
}

xcb_window_t TakeCheckWindow(xcb_connection_t* connection, const PropertyAsked& asked) {
    const std::vector<uint32_t> named = TakeValues(connection, asked);
    return named.size() == 1 ? named[0] : kNoWindow;
}

// True when `named` names itself: a window manager that ended may leave the root's property
// behind, not its window.
bool NamesItself(const std::vector<uint32_t>& again, xcb_window_t named) {
    return named != kNoWindow && again.size() == 1 && again[0] == named;
}

// True when a window of another program than this one and `partner` stands above `sibling` in
// the window manager's stacking (and beneath `upper`, when it is listed there), other than `id`,
// shown (not minimised), in the layer of ordinary windows (not kept above them, not a desktop
// nor a dock).
bool AnotherProgramAbove(xcb_connection_t* connection, xcb_window_t sibling, xcb_window_t id,
                         int64_t partner, xcb_window_t upper = 0) {
    static constexpr const char* kNames[] = {
        "_NET_CLIENT_LIST_STACKING", "_NET_WM_PID",         "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN",      "_NET_WM_STATE_ABOVE", "WM_STATE"};
    const auto [stackingAtom, pidAtom, stateAtom, hidden, above, wmState] =
        Atoms(connection, kNames);
    const std::vector<uint32_t> stacking =
        Values(connection, Root(connection), stackingAtom, XCB_ATOM_WINDOW);
    const auto from = std::find(stacking.begin(), stacking.end(), sibling);
    if (from == stacking.end()) return false;
    const std::vector<uint32_t> between(from + 1, std::find(from, stacking.end(), upper));
    struct Asked {
        OwnerAsked owner;
        PropertyAsked states;
        PropertyAsked wmState;
    };
    std::vector<Asked> asked;
    asked.reserve(between.size());
    for (const uint32_t window : between)
        asked.push_back({AskOwner(connection, window, pidAtom),
                         AskValues(connection, window, stateAtom, XCB_ATOM_ATOM),
                         AskValues(connection, window, wmState, wmState, 1)});
    const auto self = static_cast<int64_t>(::getpid());
    bool found = false;
    for (std::size_t i = 0; i < between.size(); ++i) {
        const int64_t pid = TakeOwner(connection, asked[i].owner);
        const std::vector<uint32_t> states = TakeValues(connection, asked[i].states);
        const std::vector<uint32_t> iconic = TakeValues(connection, asked[i].wmState);
        if (found || between[i] == id) continue;
        if ((pid > 0 && (pid == self || pid == partner)) || IsOwnTopLevel(between[i])) continue;
        constexpr uint32_t kIconicState = 3;
        if ((hidden != kNoAtom && Contains(states, hidden)) ||
            (above != kNoAtom && Contains(states, above)) ||
            (iconic.size() == 1 && iconic[0] == kIconicState))
            continue;
        if (IsDesktopOrDock(between[i])) continue;
        found = true;
    }
    return found;
}

}  // namespace

bool WindowManagerRuns() {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return false;
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    if (check == kNoAtom) return false;
    const xcb_window_t named = TakeCheckWindow(connection, AskCheckWindow(connection, check));
    if (named == kNoWindow) return false;
    return NamesItself(Values(connection, named, check, XCB_ATOM_WINDOW, 1), named);
}

bool IsManagedWindowOf(uint64_t id, int64_t pid) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(id) || pid <= 0) return false;
    return ListedWindowOf(connection, static_cast<xcb_window_t>(id), pid);
}

std::optional<WindowFrame> FrameOfWindow(uint64_t id) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(id)) return std::nullopt;
    const auto window = static_cast<xcb_window_t>(id);
    const xcb_atom_t extentsAtom = Atom(connection, "_NET_FRAME_EXTENTS");
    const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(connection, window);
    const xcb_translate_coordinates_cookie_t originAsked =
        xcb_translate_coordinates(connection, window, Root(connection), 0, 0);
    const PropertyAsked extentsAsked =
        AskValues(connection, window, extentsAtom, XCB_ATOM_CARDINAL, 4);
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, geometryAsked, &error));
    std::free(error);
    error = nullptr;
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection, originAsked, &error));
    std::free(error);
    // Left, right, top, bottom; none without a frame.
    std::vector<uint32_t> extents = TakeValues(connection, extentsAsked);
    if (!geometry || !origin) return std::nullopt;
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
    // A window manager raises a window whose modality changes: not while the user is away.
    if (UserIsAway()) return false;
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
    m_widget = window;
    return true;
}

void WindowTie::Release() {
    xcb_connection_t* connection = Connection();
    if (connection != nullptr && m_window != 0) {
        const QWindow* handle = m_widget != nullptr ? m_widget->windowHandle() : nullptr;
        if (handle != nullptr && handle->transientParent() != nullptr)
            m_previous = static_cast<uint32_t>(handle->transientParent()->winId());
        if (m_previous != 0)
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m_window,
                                XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &m_previous);
        else
            xcb_delete_property(connection, m_window, XCB_ATOM_WM_TRANSIENT_FOR);
        xcb_flush(connection);
    }
    m_window = 0;
    m_previous = 0;
    m_widget = nullptr;
}

bool StackJustAbove(uint64_t id, uint64_t sibling, int64_t partner) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(id) || !IsWindowId(sibling) || id == sibling)
        return false;
    if (!WindowManagerRuns()) {
        // Nobody stacks the windows: restacked directly, as siblings of the root.
        const uint32_t values[] = {static_cast<uint32_t>(sibling), XCB_STACK_MODE_ABOVE};
        const xcb_void_cookie_t configured = xcb_configure_window_checked(
            connection, static_cast<xcb_window_t>(id),
            XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        xcb_discard_reply(connection, configured.sequence);
        xcb_flush(connection);
        return true;
    }
    if (AnotherProgramAbove(connection, static_cast<xcb_window_t>(sibling),
                            static_cast<xcb_window_t>(id), partner)) {
        return false;
    }
    // Nothing of this program's comes over the program the user is in: read last, right
    // before the request.
    if (UserIsAway()) return false;
    return Restack(id, sibling, XCB_STACK_MODE_ABOVE);
}

bool AnotherProgramBetween(uint64_t lower, uint64_t upper, int64_t partner) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(lower) || !IsWindowId(upper) || lower == upper)
        return false;
    const std::vector<uint64_t> stacking = StackingOrder();
    const auto low = std::find(stacking.begin(), stacking.end(), lower);
    if (low == stacking.end() || std::find(low, stacking.end(), upper) == stacking.end())
        return false;
    return AnotherProgramAbove(connection, static_cast<xcb_window_t>(lower), kNoWindow, partner,
                               static_cast<xcb_window_t>(upper));
}

std::optional<KeyboardHolder> KeyboardHolderNow() {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return std::nullopt;
    static constexpr const char* kNames[] = {"_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW",
                                             "_NET_WM_PID"};
    const auto [check, active, pidAtom] = Atoms(connection, kNames);
    const xcb_window_t root = Root(connection);
    // The window manager's check window and active window, and the display's own focus and
    // the window under the pointer for a display without one, all at once.
    const PropertyAsked checkAsked = AskCheckWindow(connection, check);
    const PropertyAsked activeAsked = AskValues(connection, root, active, XCB_ATOM_WINDOW, 1);
    const xcb_get_input_focus_cookie_t focusAsked = xcb_get_input_focus(connection);
    const xcb_query_pointer_cookie_t pointerAsked = xcb_query_pointer(connection, root);
    const xcb_window_t named = TakeCheckWindow(connection, checkAsked);
    const std::vector<uint32_t> activeValues = TakeValues(connection, activeAsked);
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection, focusAsked, &error));
    std::free(error);
    error = nullptr;
    Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection, pointerAsked, &error));
    std::free(error);

    KeyboardHolder holder;
    if (named != kNoWindow) {
        // Whether the window manager runs, and the active window's process with it.
        xcb_window_t window = activeValues.size() == 1 ? activeValues[0] : kNoWindow;
        if (window == root) window = kNoWindow;
        const PropertyAsked again = AskValues(connection, named, check, XCB_ATOM_WINDOW, 1);
        std::optional<OwnerAsked> owner;
        std::optional<xcb_get_window_attributes_cookie_t> there;
        if (window != kNoWindow) {
            owner = AskOwner(connection, window, pidAtom);
            there = xcb_get_window_attributes(connection, window);
        }
        if (NamesItself(TakeValues(connection, again), named)) {
            if (owner) holder.pid = TakeOwner(connection, *owner);
            if (there) {
                error = nullptr;
                Reply<xcb_get_window_attributes_reply_t> attributes(
                    xcb_get_window_attributes_reply(connection, *there, &error));
                std::free(error);
                // A window manager may name a window that went for a moment after: nobody
                // has the keyboard then.
                if (!attributes) {
                    window = kNoWindow;
                    holder.pid = 0;
                }
            }
            holder.window = window;
            return holder;
        }
        if (owner) DiscardOwner(connection, *owner);
        if (there) xcb_discard_reply(connection, there->sequence);
    }
    if (!focus) return std::nullopt;
    xcb_window_t window = focus->focus;
    // The keyboard goes to the window under the pointer.
    if (window == XCB_INPUT_FOCUS_POINTER_ROOT) window = pointer ? pointer->child : kNoWindow;
    window = TopLevelOf(connection, window);
    if (window == root) window = kNoWindow;
    holder.window = window;
    if (window != kNoWindow)
        holder.pid = TakeOwner(connection, AskOwner(connection, window, pidAtom));
    return holder;
}

bool FocusInOwnWindow() {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return false;
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), &error));
    std::free(error);
    if (!focus) return false;
    const xcb_window_t root = Root(connection);
    xcb_window_t window = focus->focus;
    // Window trees are shallow; a bound keeps a tree that changes meanwhile from looping.
    for (int depth = 0; depth < 64 && window != kNoWindow && window != root &&
                        window != XCB_INPUT_FOCUS_POINTER_ROOT;
         ++depth) {
        if (IsOwnTopLevel(window)) return true;
        error = nullptr;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), &error));
        std::free(error);
        if (!tree) return false;
        window = tree->parent;
    }
    return false;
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

bool MapMinimised(QWindow* window, bool minimised) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || window == nullptr || !window->isTopLevel()) return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    // WM_HINTS: flags, input, initial_state, and six more; kept as the window has them.
    constexpr uint32_t kStateHint = 1U << 1;
    constexpr uint32_t kNormalState = 1;
    constexpr uint32_t kIconicState = 3;
    std::vector<uint32_t> hints = Values(connection, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 9);
    hints.resize(9, 0);
    hints[0] |= kStateHint;
    hints[2] = minimised ? kIconicState : kNormalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, static_cast<uint32_t>(hints.size()), hints.data());
    xcb_flush(connection);
    return true;
}

bool MapAgain(QWindow* window) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || window == nullptr || !window->isTopLevel()) return false;
    if (UserIsAway()) return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    // A window manager that takes a map of a minimised window for a request of the keyboard
    // (openbox does) shows it without one when asked for its normal state first; others show
    // it as ICCCM has it, at the map.
    constexpr uint32_t kNormalState = 1;
    AskWindowManager(connection, id, Atom(connection, "WM_CHANGE_STATE"), kNormalState, 0, 0, 0);
    xcb_map_window(connection, id);
    xcb_flush(connection);
    return true;
}

bool DropTransientParent(QWindow* window) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || window == nullptr || !window->isTopLevel() || !window->isVisible())
        return false;
    xcb_delete_property(connection, static_cast<xcb_window_t>(window->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(connection);
    return true;
}

bool WriteTransientParent(QWindow* window) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || window == nullptr || !window->isTopLevel() ||
        !window->isVisible() || window->transientParent() == nullptr)
        return false;
    const auto parent = static_cast<uint32_t>(window->transientParent()->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &parent);
    xcb_flush(connection);
    return true;
}

// ---- The windows of another process in this program's order of windows

bool IsShownWindowOf(uint64_t id, int64_t pid) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(id) || pid <= 0) return false;
    // Listed as soon as it is taken on; viewable once placed, framed and mapped with its frame.
    Reply<xcb_get_window_attributes_reply_t> attributes;
    const bool listed = ListedWindowOf(connection, static_cast<xcb_window_t>(id), pid, &attributes);
    return listed && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool IsMinimisedOrWithdrawn(uint64_t id) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(id)) return false;
    static constexpr const char* kNames[] = {"WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                             "_NET_CLIENT_LIST"};
    const auto [wmState, state, hidden, clientList] = Atoms(connection, kNames);
    const auto window = static_cast<xcb_window_t>(id);
    const xcb_get_window_attributes_cookie_t attributesAsked =
        xcb_get_window_attributes(connection, window);
    const PropertyAsked wmStateAsked = AskValues(connection, window, wmState, wmState, 1);
    const PropertyAsked statesAsked = AskValues(connection, window, state, XCB_ATOM_ATOM);
    const PropertyAsked clientsAsked =
        AskValues(connection, Root(connection), clientList, XCB_ATOM_WINDOW);
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, attributesAsked, &error));
    std::free(error);
    const std::vector<uint32_t> wmStates = TakeValues(connection, wmStateAsked);
    const std::vector<uint32_t> states = TakeValues(connection, statesAsked);
    const std::vector<uint32_t> clients = TakeValues(connection, clientsAsked);
    if (!attributes) return false;
    constexpr uint32_t kIconicState = 3;
    const bool iconic = (wmStates.size() == 1 && wmStates[0] == kIconicState) ||
                        (hidden != kNoAtom && Contains(states, hidden));
    return iconic ||
           (attributes->map_state == XCB_MAP_STATE_UNMAPPED && !Contains(clients, window));
}

// Asks the window manager to add (1) or remove (0) the attention mark of window `id`.
static bool AskAttentionMark(uint64_t id, uint32_t action, uint32_t source) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(id)) return false;
    static constexpr const char* kNames[] = {"_NET_WM_STATE", "_NET_WM_STATE_DEMANDS_ATTENTION"};
    const auto [state, attention] = Atoms(connection, kNames);
    if (state == kNoAtom || attention == kNoAtom) return false;
    AskWindowManager(connection, static_cast<xcb_window_t>(id), state, action, attention, 0,
                     source);
    xcb_flush(connection);
    return true;
}

namespace {

// ICCCM's urgency hint in WM_HINTS' flags.
constexpr uint32_t kUrgencyHint = 1U << 8;
// What a window's _NET_WM_WINDOW_TYPE was before it was listed in a task bar to ask for the
// user's attention, kept on its QWindow.
constexpr char kTypeBeforeAttention[] = "_ormidon_type_before_attention";

// WM_HINTS of `window`, its nine values.
std::vector<uint32_t> WmHints(xcb_connection_t* connection, xcb_window_t window) {
    std::vector<uint32_t> hints =
        Values(connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 9);
    hints.resize(9, 0);
    return hints;
}

// Sets or clears the urgency hint of this program's `window`, the rest of WM_HINTS as it is.
void SetUrgency(xcb_connection_t* connection, xcb_window_t window, bool urgent) {
    std::vector<uint32_t> hints = WmHints(connection, window);
    const uint32_t flags = urgent ? hints[0] | kUrgencyHint : hints[0] & ~kUrgencyHint;
    if (flags == hints[0]) return;
    hints[0] = flags;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS,
                        XCB_ATOM_WM_HINTS, 32, static_cast<uint32_t>(hints.size()), hints.data());
}

// A dialog tied to another window is one that a window manager may leave out of its task bar
// whatever the dialog asks (metacity does), and with it the user's attention it asks for:
// while it asks, it is an ordinary window, still tied, that the task bar lists.
void ListForAttention(xcb_connection_t* connection, QWindow* window) {
    const auto id = static_cast<xcb_window_t>(window->winId());
    static constexpr const char* kNames[] = {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG",
                                             "_NET_WM_WINDOW_TYPE_NORMAL"};
    const auto [typeAtom, dialog, normal] = Atoms(connection, kNames);
    if (typeAtom == kNoAtom || dialog == kNoAtom || normal == kNoAtom) return;
    const PropertyAsked typeAsked = AskValues(connection, id, typeAtom, XCB_ATOM_ATOM);
    const PropertyAsked ownerAsked =
        AskValues(connection, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
    const std::vector<uint32_t> types = TakeValues(connection, typeAsked);
    const std::vector<uint32_t> owner = TakeValues(connection, ownerAsked);
    if (types.empty() || types[0] != dialog || owner.empty() || owner[0] == kNoWindow) return;
    QVariantList before;
    for (const uint32_t type : types) before.push_back(type);
    window->setProperty(kTypeBeforeAttention, before);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, typeAtom, XCB_ATOM_ATOM, 32, 1,
                        &normal);
}

// The way back of ListForAttention.
void UnlistForAttention(xcb_connection_t* connection, QWindow* window) {
    const QVariant before = window->property(kTypeBeforeAttention);
    if (!before.isValid()) return;
    window->setProperty(kTypeBeforeAttention, QVariant());
    std::vector<uint32_t> types;
    for (const QVariant& type : before.toList()) types.push_back(type.toUInt());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()),
                        Atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(types.size()), types.data());
}

// Takes what MarkForAttention set off a window of this program's once the window has the
// keyboard: a window manager takes its own mark off then, not the urgency hint.
class AttentionTaken : public QObject {
  public:
    explicit AttentionTaken(QWindow* window) : QObject(window) { window->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched == parent()) {
            ClearDemandsAttention(static_cast<QWindow*>(watched)->winId());
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

}  // namespace

bool AsksForAttention(uint64_t id) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(id)) return false;
    static constexpr const char* kNames[] = {"_NET_WM_STATE", "_NET_WM_STATE_DEMANDS_ATTENTION"};
    const auto [state, attention] = Atoms(connection, kNames);
    if (state == kNoAtom || attention == kNoAtom) return false;
    const auto window = static_cast<xcb_window_t>(id);
    const PropertyAsked statesAsked = AskValues(connection, window, state, XCB_ATOM_ATOM);
    const PropertyAsked hintsAsked =
        AskValues(connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 1);
    const std::vector<uint32_t> states = TakeValues(connection, statesAsked);
    const std::vector<uint32_t> hints = TakeValues(connection, hintsAsked);
    return Contains(states, attention) ||
           (IsOwnTopLevel(id) && !hints.empty() && (hints[0] & kUrgencyHint) != 0);
}

bool ClearDemandsAttention(uint64_t id) {
    if (!AskAttentionMark(id, 0 /* remove */, 2 /* a pager, for the user */)) return false;
    // Of this program's own windows, what else asked for it.
    if (QWindow* window = OwnTopLevelWindow(id)) {
        xcb_connection_t* connection = Connection();
        SetUrgency(connection, static_cast<xcb_window_t>(id), false);
        UnlistForAttention(connection, window);
        xcb_flush(connection);
    }
    return true;
}

bool AskForAttention(uint64_t id) {
    return AskAttentionMark(id, 1 /* add */, 1 /* an application */);
}

bool MarkForAttention(QWidget* window) {
    if (window == nullptr || !window->isVisible()) return false;
    if (!AskForAttention(static_cast<uint64_t>(window->winId()))) {
        QApplication::alert(window);
        return true;
    }
    // A window manager may mark only a window that something covers (metacity): the urgency
    // hint asks whatever covers it, and a task bar that lists the window shows either.
    xcb_connection_t* connection = Connection();
    SetUrgency(connection, static_cast<xcb_window_t>(window->winId()), true);
    if (QWindow* handle = window->windowHandle()) {
        ListForAttention(connection, handle);
        if (handle->findChild<AttentionTaken*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
            new AttentionTaken(handle);
    }
    xcb_flush(connection);
    return true;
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
    // Decided on every act the display saw until now, and asked at once, with the time of the
    // user's last act here: never while the user is away.
    if (UserIsAway()) return false;
    const uint32_t time = LastUserTime();
    if (time == 0) return false;
    const xcb_atom_t active = Atom(connection, "_NET_ACTIVE_WINDOW");
    if (active == kNoAtom) return false;
    // As an application, at the user's time, naming the window of this program that has the
    // keyboard now (none: 0).
    const QWindow* focus = QGuiApplication::focusWindow();
    const auto current =
        focus != nullptr && focus->handle() != nullptr ? static_cast<uint32_t>(focus->winId()) : 0U;
    AskWindowManager(connection, static_cast<xcb_window_t>(id), active, 1, time, current, 0);
    xcb_flush(connection);
    return true;
}

bool GiveKeyboard(QWidget* window) {
    if (window == nullptr || !window->isVisible()) return false;
    if (Connection() != nullptr && WindowManagerRuns())
        return GiveKeyboardTo(static_cast<uint64_t>(window->winId()));
    window->raise();
    window->activateWindow();
    return true;
}

}  // namespace ormidon
