#include "platform/window/WindowListWatch.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <cstdlib>

#include "platform/window/XcbConnection.h"

namespace ormidon {
namespace {

using xcb_internal::Atom;
using xcb_internal::Connection;
using xcb_internal::IsWindowId;
using xcb_internal::Reply;

// Adds `mask` to the events this connection takes from `window`, keeping what it takes
// already (Qt's own choice for the root). False when the window is not there.
bool AddEvents(xcb_connection_t* connection, xcb_window_t window, uint32_t mask) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), &error));
    std::free(error);
    if (!attributes) return false;
    const uint32_t events = attributes->your_event_mask | mask;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &events);
    xcb_flush(connection);
    return true;
}

}  // namespace

WindowListWatch::WindowListWatch(QObject* parent) : QObject(parent) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem <= 0) return;
    m_root = screens.data->root;
    m_clientList = Atom(connection, "_NET_CLIENT_LIST");
    m_stacking = Atom(connection, "_NET_CLIENT_LIST_STACKING");
    m_active = Atom(connection, "_NET_ACTIVE_WINDOW");
    // Qt takes the root's property changes already; asked for all the same, never replaced.
    AddEvents(connection, m_root, XCB_EVENT_MASK_PROPERTY_CHANGE);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowListWatch::~WindowListWatch() {
    if (m_root != 0) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void WindowListWatch::Watch(uint64_t window) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !IsWindowId(window) || window == m_window) return;
    // The events of another program's window go to every connection that asks for them.
    if (AddEvents(connection, static_cast<xcb_window_t>(window),
                  XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE))
        m_window = static_cast<uint32_t>(window);
}

bool WindowListWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_root == 0 || eventType != "xcb_generic_event_t" || message == nullptr) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    bool changed = false;
    switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
            changed = (property->window == m_root &&
                       (property->atom == m_clientList || property->atom == m_stacking ||
                        property->atom == m_active)) ||
                      (m_window != 0 && property->window == m_window);
            break;
        }
        case XCB_MAP_NOTIFY:
            changed = m_window != 0 &&
                      static_cast<const xcb_map_notify_event_t*>(message)->window == m_window;
            break;
        case XCB_UNMAP_NOTIFY:
            changed = m_window != 0 &&
                      static_cast<const xcb_unmap_notify_event_t*>(message)->window == m_window;
            break;
        case XCB_CONFIGURE_NOTIFY:
            changed = m_window != 0 &&
                      static_cast<const xcb_configure_notify_event_t*>(message)->window == m_window;
            break;
        case XCB_DESTROY_NOTIFY:
            changed = m_window != 0 &&
                      static_cast<const xcb_destroy_notify_event_t*>(message)->window == m_window;
            break;
        default:
            break;
    }
    // Told once the events that came together are through: whoever looks then asks the
    // display itself, which these events do not stand in the way of.
    if (changed && !m_pending) {
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pending = false;
                emit Changed();
            },
            Qt::QueuedConnection);
    }
    return false;
}

}  // namespace ormidon
