#include "platform/window/WindowListWatch.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/window/XcbConnection.h"

namespace ormidon {
namespace {

using xcb_internal::Atoms;
using xcb_internal::Connection;
using xcb_internal::IsWindowId;
using xcb_internal::Reply;

// What a watched window is asked for: its map, moves and destruction, and its properties.
constexpr uint32_t kWatchedEvents =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

// The events that watches took from a window, and how many watches hold it: the events the
// first one added to what this connection took already go back when the last lets go, so
// that two watches of one window (one download window that closes as the next opens) do not
// take them from each other. The window thread's only.
struct Hold {
    int watches = 0;
    uint32_t added = 0;
};

std::unordered_map<uint32_t, Hold>& Holds() {
    static std::unordered_map<uint32_t, Hold> holds;
    return holds;
}

// The events this connection takes from `window`; nothing when the window is not there.
std::optional<uint32_t> EventsOf(xcb_connection_t* connection, xcb_window_t window) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), &error));
    std::free(error);
    if (!attributes) return std::nullopt;
    return attributes->your_event_mask;
}

// Sets the events this connection takes from `window`. A window that went meanwhile is no
// error of Qt's to report.
void SetEvents(xcb_connection_t* connection, xcb_window_t window, uint32_t events) {
    const xcb_void_cookie_t set =
        xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &events);
    xcb_discard_reply(connection, set.sequence);
    xcb_flush(connection);
}

// Takes `mask` from `window` for one more watch, keeping what this connection takes already
// (Qt's own choice for the root). False when the window is not there.
bool Take(xcb_connection_t* connection, xcb_window_t window, uint32_t mask) {
    std::unordered_map<uint32_t, Hold>& holds = Holds();
    const auto held = holds.find(window);
    if (held != holds.end() && held->second.watches > 0) {
        ++held->second.watches;
        return true;
    }
    const std::optional<uint32_t> events = EventsOf(connection, window);
    if (!events) return false;
    const uint32_t added = mask & ~*events;
    if (added != 0) SetEvents(connection, window, *events | added);
    holds[window] = Hold{1, added};
    return true;
}

// One watch lets go of `window`; the last gives back the events the first added, and keeps
// what this connection took from it before and since.
void Give(xcb_window_t window) {
    std::unordered_map<uint32_t, Hold>& holds = Holds();
    const auto held = holds.find(window);
    if (held == holds.end() || --held->second.watches > 0) return;
    const uint32_t added = held->second.added;
    holds.erase(held);
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || added == 0) return;
    const std::optional<uint32_t> events = EventsOf(connection, window);
    if (events && (*events & added) != 0) SetEvents(connection, window, *events & ~added);
}

}  // namespace

WindowListWatch::WindowListWatch(QObject* parent) : QObject(parent) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem <= 0) return;
    static constexpr const char* kNames[] = {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING",
                                             "_NET_ACTIVE_WINDOW"};
    const auto atoms = Atoms(connection, kNames);
    m_clientList = atoms[0];
    m_stacking = atoms[1];
    m_active = atoms[2];
    // Qt takes the root's property changes already; asked for all the same, never replaced.
    if (!Take(connection, screens.data->root, XCB_EVENT_MASK_PROPERTY_CHANGE)) return;
    m_root = screens.data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowListWatch::~WindowListWatch() {
    if (m_root == 0) return;
    Unwatch();
    Give(m_root);
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void WindowListWatch::Watch(uint64_t window) {
    if (m_root == 0 || window == m_window) return;
    Unwatch();
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(window)) return;
    // The events of another program's window go to every connection that asks for them.
    if (Take(connection, static_cast<xcb_window_t>(window), kWatchedEvents))
        m_window = static_cast<uint32_t>(window);
}

void WindowListWatch::TellOfMoves(uint64_t window) {
    // Qt takes the structure events of its own windows already: nothing more is asked.
    m_own = IsWindowId(window) ? static_cast<uint32_t>(window) : 0;
    m_ownPlace.reset();
}

void WindowListWatch::Unwatch() {
    if (m_window == 0) return;
    Give(m_window);
    m_window = 0;
}

bool WindowListWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_root == 0 || eventType != "xcb_generic_event_t" || message == nullptr) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // A watched window is one of the events' own (never 0).
    const auto watched = [this](xcb_window_t window) {
        return m_window != 0 && window == m_window;
    };
    int what = 0;
    switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
            if (property->window == m_root) {
                if (property->atom == m_clientList) what = kWindowList;
                if (property->atom == m_stacking) what = kStacking;
                if (property->atom == m_active) what = kActiveWindow;
            } else if (watched(property->window)) {
                what = kWatchedProperty;
            }
            break;
        }
        case XCB_MAP_NOTIFY:
            if (watched(static_cast<const xcb_map_notify_event_t*>(message)->window))
                what = kWatchedMapped;
            break;
        case XCB_UNMAP_NOTIFY:
            if (watched(static_cast<const xcb_unmap_notify_event_t*>(message)->window))
                what = kWatchedMapped;
            break;
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
            const xcb_window_t window = configure->window;
            if (watched(window)) {
                what = kWatchedMoved;
            } else if (m_own != 0 && window == m_own) {
                // A restack of an unframed window comes as a real event that keeps its place
                // and size: not a move. A synthetic one is the window manager's word on the
                // place, told even where nothing moved.
                const bool synthetic = (event->response_type & 0x80) != 0;
                const OwnPlace place{configure->x, configure->y, configure->width,
                                     configure->height};
                if (synthetic || !m_ownPlace || !(*m_ownPlace == place)) what = kOwnMoved;
                if (!synthetic) m_ownPlace = place;
            }
            break;
        }
        case XCB_REPARENT_NOTIFY:
            // Framed or let go by the window manager: its place on the screen changed.
            if (watched(static_cast<const xcb_reparent_notify_event_t*>(message)->window))
                what = kWatchedMoved;
            break;
        case XCB_DESTROY_NOTIFY:
            if (watched(static_cast<const xcb_destroy_notify_event_t*>(message)->window)) {
                what = kWatchedMapped;
                // Nothing to give back, and its id may come to name another window.
                Holds().erase(m_window);
                m_window = 0;
            }
            break;
        default:
            break;
    }
    // Told once the events that came together are through: whoever looks then asks the
    // display itself, which these events do not stand in the way of.
    if (what != 0) {
        if (m_pending == 0)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const int changed = std::exchange(m_pending, 0);
                    emit Changed(changed);
                },
                Qt::QueuedConnection);
        m_pending |= what;
    }
    return false;
}

}  // namespace ormidon
