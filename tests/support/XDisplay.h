#pragma once
// What the tests on a real X display share (tests/scripts/display_program_test.sh starts the
// display): a wait in real time that runs the window thread's events, and the display read
// over Qt's own xcb connection.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPoint>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/UserTime.h"
#include "platform/window/Whereabouts.h"
#include "platform/window/testing/WindowTesting.h"

namespace ormidon::test {

// Bounds of real time for what the display, its window manager and the programs on it do:
// generous, since a loaded machine may take seconds; only a failing test waits them out.
inline constexpr int kDisplayBoundMs = 20'000;

// Runs the window thread's events until `done` holds or the bound passed (real time).
inline bool WaitFor(const std::function<bool()>& done, int boundMs = kDisplayBoundMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    ormidon::testing::NoteTestWaitStep();
    while (!done()) {
        ormidon::testing::NoteTestWaitStep();
        if (std::chrono::steady_clock::now() > end) return false;
        ormidon::testing::ProcessEventsFor(5);
    }
    return true;
}

// A reply of the X server, freed with it.
template <typename T>
using XReply = std::unique_ptr<T, decltype(&std::free)>;

// The display over Qt's own connection: what is asked here follows what the windows asked
// before.
class XDisplay {
  public:
    // Once the application is there; false when the display is not an X display.
    bool Open() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_connection = x11 != nullptr ? x11->connection() : nullptr;
        if (m_connection == nullptr) return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        return true;
    }

    xcb_connection_t* Connection() const { return m_connection; }
    uint32_t Root() const { return m_root; }

    xcb_atom_t Atom(const char* name) const {
        // A failed request's error is taken here, not left to Qt's event handling.
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(
                m_connection,
                xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                &error),
            &std::free);
        std::free(error);
        return reply ? reply->atom : xcb_atom_t{0};
    }
    // The 32-bit values of `property` of `window` (empty when it has none of `type`).
    std::vector<uint32_t> Values(uint32_t window, const char* property, xcb_atom_t type) const {
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, 0, window, Atom(property), type, 0, 4096), &error),
            &std::free);
        std::free(error);
        if (!reply || reply->format != 32) return {};
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return {data, data + xcb_get_property_value_length(reply.get()) / 4};
    }
    // The 8-bit text of `property` of `window` (empty when it has none).
    std::string Text(uint32_t window, const char* property) const {
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, Atom(property),
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                                   &error),
            &std::free);
        std::free(error);
        if (!reply || reply->format != 8) return {};
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return {data, data + xcb_get_property_value_length(reply.get())};
    }

    // True while the window manager lists `window` among its windows.
    bool Managed(uint32_t window) const {
        const auto clients = Values(m_root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
        return std::find(clients.begin(), clients.end(), window) != clients.end();
    }

    // The window manager's windows bottom to top, and the one with the keyboard (0: none).
    std::vector<uint32_t> Stacking() const {
        return Values(m_root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    }
    uint32_t Active() const {
        const auto active = Values(m_root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        return active.empty() ? 0 : active[0];
    }
    // True when `upper` stands above `lower` in `order` (bottom to top), both in it.
    static bool Above(const std::vector<uint32_t>& order, uint32_t upper, uint32_t lower) {
        const auto up = std::find(order.begin(), order.end(), upper);
        const auto low = std::find(order.begin(), order.end(), lower);
        return up != order.end() && low != order.end() && up > low;
    }
    // The same in the window manager's stacking now.
    bool Above(uint32_t upper, uint32_t lower) const { return Above(Stacking(), upper, lower); }
    // True when the window manager keeps `state` (_NET_WM_STATE_...) for `window`.
    bool HasState(uint32_t window, const char* state) const {
        const auto states = Values(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
        return std::find(states.begin(), states.end(), Atom(state)) != states.end();
    }

    // A switch to `window` as the user makes it (a click, Alt+Tab, a task bar, a pager): a
    // request for the keyboard from the user's side, as the window manager takes it, at the
    // display's time now (a window manager finds fault with a request without a time). Made
    // to a window of this program that has the keyboard already, the window manager tells
    // nothing of it: returns once the program took the request's time for the user's, as it
    // takes a user's press before it acts on it.
    void ActivateAsUser(uint32_t window) {
        const xcb_timestamp_t time = ServerTime();
        ToWindowManager(window, "_NET_ACTIVE_WINDOW", {kFromTheUser, time});
        if (ormidon::IsOwnTopLevel(window))
            WaitFor([&] { return !ormidon::XTimeAfter(time, ormidon::LastUserTime()); });
    }
    // A minimise of `window` by the user, as a task bar asks it (WM_CHANGE_STATE, iconic),
    // and the way back: a switch to it.
    void MinimiseAsUser(uint32_t window) const {
        ToWindowManager(window, "WM_CHANGE_STATE", {kIconicState});
    }
    void RestoreAsUser(uint32_t window) { ActivateAsUser(window); }
    // True when the window manager keeps `window` iconified (WM_STATE).
    bool Iconic(uint32_t window) const {
        const auto state = Values(window, "WM_STATE", Atom("WM_STATE"));
        return !state.empty() && state[0] == kIconicState;
    }
    // A move of `window` by the user, as the window manager takes it (_NET_MOVERESIZE_WINDOW
    // from a pager): its frame's top left to `at`.
    void MoveAsUser(uint32_t window, QPoint at) const {
        // North-west gravity, x and y given, from the user.
        ToWindowManager(window, "_NET_MOVERESIZE_WINDOW",
                        {XCB_GRAVITY_NORTH_WEST | 1 << 8 | 1 << 9 | kFromTheUser << 12,
                         static_cast<uint32_t>(at.x()), static_cast<uint32_t>(at.y())});
    }
    // A lower of `window` under `sibling` by the user (_NET_RESTACK_WINDOW from a pager),
    // which leaves the keyboard where it is; a window manager that does not restack by a
    // sibling puts it at the bottom of its layer.
    void LowerAsUser(uint32_t window, uint32_t sibling) const {
        ToWindowManager(window, "_NET_RESTACK_WINDOW",
                        {kFromTheUser, sibling, XCB_STACK_MODE_BELOW});
    }

    // The window manager's name (_NET_WM_NAME of its check window): "Openbox", "Metacity";
    // empty without one.
    std::string WindowManagerName() const {
        const auto check = Values(m_root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
        return check.empty() ? std::string() : Text(check[0], "_NET_WM_NAME");
    }

    // Waits until the window manager has taken every request that this connection made
    // before: it answers a request for a window's frame extents, which it reads after them.
    // What it does later by itself (a focus it hands on when the server confirms it) is
    // waited for as a condition. False when it did not answer within the bound.
    bool SyncWithWindowManager() {
        Probe();
        const xcb_atom_t extents = Atom("_NET_FRAME_EXTENTS");
        xcb_delete_property(m_connection, m_probe, extents);
        ToWindowManager(m_probe, "_NET_REQUEST_FRAME_EXTENTS", {});
        return WaitFor(
            [&] { return !Values(m_probe, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).empty(); });
    }

    // Waits until this program's window thread has taken every event that the display sent
    // it before now, and has run what they queued for it: a change of a property of a window
    // of its own comes after them. False when it did not come within the bound.
    bool SyncWithProgram() { return MarkProbe() != XCB_CURRENT_TIME; }

    // The display's time now: when it changed a property of a window of this connection.
    // 0 when the change was not seen within the bound.
    xcb_timestamp_t ServerTime() { return MarkProbe(); }

  protected:
    // The source of a request that a pager or a task bar makes for the user.
    static constexpr uint32_t kFromTheUser = 2;
    static constexpr uint32_t kIconicState = 3;

    // Changes a property of the probe and waits until the window thread took the change and
    // the events before it, and what they queued; the time of the change, 0 when it did not
    // come within the bound.
    xcb_timestamp_t MarkProbe() {
        Probe();
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_probe, XCB_CW_EVENT_MASK, &events);
        MarkSeen mark(m_probe, Atom("ORMIDON_TEST_MARK"));
        QCoreApplication::instance()->installNativeEventFilter(&mark);
        const uint32_t value = ++m_marks;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_probe, mark.atom,
                            XCB_ATOM_CARDINAL, 32, 1, &value);
        xcb_flush(m_connection);
        const bool seen = WaitFor([&] { return mark.seen; });
        QCoreApplication::instance()->removeNativeEventFilter(&mark);
        QCoreApplication::processEvents();
        return seen ? mark.time : XCB_CURRENT_TIME;
    }

    // A client message of `type` about `window` to the window manager, with up to five
    // values.
    void ToWindowManager(uint32_t window, const char* type,
                         std::initializer_list<uint32_t> values) const {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = Atom(type);
        std::size_t index = 0;
        for (const uint32_t value : values)
            if (index < 5) message.data.data32[index++] = value;
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

    // Sees the change of property `atom` of `window`.
    struct MarkSeen : QAbstractNativeEventFilter {
        MarkSeen(xcb_window_t window, xcb_atom_t atom) : window(window), atom(atom) {}
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
            if (type != "xcb_generic_event_t") return false;
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
            if (property->window == window && property->atom == atom && !seen) {
                seen = true;
                time = property->time;
            }
            return false;
        }
        xcb_window_t window;
        xcb_atom_t atom;
        bool seen = false;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
    };

    // The unmapped window of this connection that the syncs use.
    void Probe() {
        if (m_probe != 0) return;
        m_probe = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_probe, m_root, -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_probe = 0;  // the unmapped window whose extents are asked for
    uint32_t m_marks = 0;
};

}  // namespace ormidon::test
