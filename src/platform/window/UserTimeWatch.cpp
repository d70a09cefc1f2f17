#include "platform/window/UserTimeWatch.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/UserTime.h"
#include "platform/window/Whereabouts.h"
#include "platform/window/WindowManager.h"
#include "platform/window/XcbConnection.h"

namespace ormidon {
namespace {

using xcb_internal::Atoms;
using xcb_internal::Connection;
using xcb_internal::Reply;
using xcb_internal::Root;
using xcb_internal::Values;

QPointer<UserTimeWatch>& Installed() {
    static QPointer<UserTimeWatch> installed;
    return installed;
}

// The XInput events that are the user's doing: a key or a button pressed, a touch begun.
constexpr uint16_t kXiKeyPress = 2;
constexpr uint16_t kXiButtonPress = 4;
constexpr uint16_t kXiTouchBegin = 18;

// A 32-bit value of `window`'s property, if it has one of `type`.
std::optional<uint32_t> Value(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom,
                              xcb_atom_t type) {
    const std::vector<uint32_t> values = Values(connection, window, atom, type, 1);
    if (values.empty()) return std::nullopt;
    return values.front();
}

// True while `window` is mapped on the screen.
bool Shown(uint32_t window) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || window == 0) return false;
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), &error));
    std::free(error);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

UserTimeWatch* UserTimeWatch::Instance() { return Installed().data(); }

UserTimeWatch::UserTimeWatch(QObject* parent) : QObject(parent) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return;
    m_root = Root(connection);
    if (m_root == 0) return;
    static constexpr const char* kNames[] = {"_NET_ACTIVE_WINDOW", "_NET_WM_USER_TIME"};
    const auto atoms = Atoms(connection, kNames);
    m_active = atoms[0];
    m_userTime = atoms[1];
    static constexpr char kInput[] = "XInputExtension";
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_query_extension_reply_t> input(xcb_query_extension_reply(
        connection, xcb_query_extension(connection, sizeof kInput - 1, kInput), &error));
    std::free(error);
    if (input && input->present) m_inputOpcode = input->major_opcode;
    WatchRequests();
    // Qt takes the root's property changes: the window with the keyboard is told of.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool UserTimeWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_root == 0 || eventType != "xcb_generic_event_t" || message == nullptr) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS:
            NoteUserTime(static_cast<const xcb_key_press_event_t*>(message)->time);
            break;
        case XCB_BUTTON_PRESS:
            NoteUserTime(static_cast<const xcb_button_press_event_t*>(message)->time);
            break;
        case XCB_GE_GENERIC: {
            // An XInput device event: its type and time lie at the same place in each.
            const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
            if (m_inputOpcode == 0 || generic->extension != m_inputOpcode) break;
            const auto* bytes = static_cast<const uint8_t*>(message);
            uint16_t type = 0;
            uint32_t time = 0;
            std::memcpy(&type, bytes + 8, sizeof type);
            std::memcpy(&time, bytes + 12, sizeof time);
            if (type == kXiKeyPress || type == kXiButtonPress || type == kXiTouchBegin)
                NoteUserTime(time);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
            if (property->window == m_root && property->atom == m_active) {
                OnActiveWindow(property->time);
            } else if (property->atom == m_userTime &&
                       std::find(m_partnerTimeWindows.begin(), m_partnerTimeWindows.end(),
                                 property->window) != m_partnerTimeWindows.end()) {
                NotePartnerTime(property->window, property->time,
                                property->state == XCB_PROPERTY_NEW_VALUE);
            }
            break;
        }
        default:
            break;
    }
    return false;
}

void UserTimeWatch::OnActiveWindow(uint32_t time) {
    const Whereabouts where = ReadWhereabouts();
    // The window manager's switch to a window of this program or of its partner is the user's
    // (or one the window manager took the user's time for). So is the end of one that had the
    // keyboard: the user closed it (with a key this program may not see, in the partner's),
    // and the window manager handed the keyboard on by itself.
    if (where.Here() || (m_lastActiveHere && !Shown(m_lastActive))) NoteUserTime(time);
    m_lastActive = static_cast<uint32_t>(where.window);
    m_lastActiveHere = where.Here();
    if (where.partner) FollowPartnerWindow(where.window, time);
    if (!m_pending) {
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pending = false;
                emit ActiveWindowChanged();
            },
            Qt::QueuedConnection);
    }
}

void UserTimeWatch::FollowPartnerWindow(uint64_t window, uint32_t notified) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr || !xcb_internal::IsWindowId(window)) return;
    // The partner keeps its time on a window of its own when it names one.
    static constexpr const char* kNames[] = {"_NET_WM_USER_TIME_WINDOW"};
    const xcb_atom_t named = Atoms(connection, kNames)[0];
    const auto top = static_cast<uint32_t>(window);
    const uint32_t timeWindow = Value(connection, top, named, XCB_ATOM_WINDOW).value_or(top);
    // Its changes come to this connection from now on: a press that closes the partner's
    // window is told of before the window goes. Asked each time: the id may name a new window
    // of a new partner by now, and a watch of the window itself (where the partner keeps its
    // time there) may have given the events back. What this connection takes from it stays.
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, timeWindow), &error));
    std::free(error);
    if (!attributes) return;
    if ((attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE) == 0) {
        const uint32_t events = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        const xcb_void_cookie_t set = xcb_change_window_attributes_checked(
            connection, timeWindow, XCB_CW_EVENT_MASK, &events);
        xcb_discard_reply(connection, set.sequence);
    }
    if (std::find(m_partnerTimeWindows.begin(), m_partnerTimeWindows.end(), timeWindow) ==
        m_partnerTimeWindows.end()) {
        m_partnerTimeWindows.push_back(timeWindow);
        // The windows of earlier partners are let go.
        constexpr std::size_t kFollowed = 8;
        if (m_partnerTimeWindows.size() > kFollowed)
            m_partnerTimeWindows.erase(m_partnerTimeWindows.begin());
    }
    if (notified != 0) NotePartnerTime(timeWindow, notified, false);
}

void UserTimeWatch::NotePartnerTime(uint32_t timeWindow, uint32_t notified, bool changed) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return;
    const std::optional<uint32_t> time =
        Value(connection, timeWindow, m_userTime, XCB_ATOM_CARDINAL);
    // A time later than the event that told of it is none of the user's.
    if (time && *time != 0 && !XTimeAfter(*time, notified)) {
        NoteUserTime(*time);
    } else if (!time && changed) {
        // Gone before it could be read (a key that closes the partner's window): the change
        // itself came at the press, a moment after it.
        NoteUserTime(notified);
    }
}

void UserTimeWatch::WatchRequests() {
    // A connection of its own, so that Qt's sees none of what the root's watch brings.
    m_requests = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_requests) != 0) {
        xcb_disconnect(m_requests);
        m_requests = nullptr;
        return;
    }
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_requests, m_root, XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_requests);
    m_pRequests =
        new QSocketNotifier(xcb_get_file_descriptor(m_requests), QSocketNotifier::Read, this);
    connect(m_pRequests, &QSocketNotifier::activated, this, [this] { ReadRequests(); });
}

void UserTimeWatch::ReadRequests() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_requests)) {
        // A pager's request for the keyboard (source 2) of a window of this program or of its
        // partner: the user chose it, at the request's time.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
            constexpr uint32_t kFromTheUser = 2;
            if (request->type == m_active && request->format == 32 &&
                request->data.data32[0] == kFromTheUser && request->data.data32[1] != 0 &&
                (IsOwnTopLevel(request->window) ||
                 IsManagedWindowOf(request->window, PartnerProcess()))) {
                NoteUserTime(request->data.data32[1]);
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_requests) != 0) m_pRequests->setEnabled(false);
}

UserTimeWatch::~UserTimeWatch() {
    if (m_requests != nullptr) xcb_disconnect(m_requests);
}

void InstallUserTimeWatch() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || Installed() != nullptr) return;
    Installed() = new UserTimeWatch(application);
}

}  // namespace ormidon
