#pragma once
// What the tests on a real X display share (tests/scripts/display_program_test.sh starts the
// display): a wait in real time that runs the window thread's events, and the display read
// over Qt's own xcb connection.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPoint>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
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

// The key code of `keysym` on the display of `connection` (the first of its level); 0 when it
// has none.
inline uint8_t KeycodeOf(xcb_connection_t* connection, uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const uint8_t first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    XReply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, first, static_cast<uint8_t>(count)),
            nullptr),
        &std::free);
    if (!mapping) return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    for (int code = 0; code < count; ++code)
        if (keysyms[code * perCode] == keysym) return static_cast<uint8_t>(first + code);
    return 0;
}

// Waits until the program of `window` (a Qt program: it answers a window manager's ping,
// _NET_WM_PING, to the root) has taken every event that the display sent it before now.
// Asked and watched over a connection of its own. False when no answer came within the bound.
inline bool SyncWithProgramOf(uint32_t window) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c) != 0) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto atom = [&](const char* name) {
        XReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{0};
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t ping = atom("_NET_WM_PING");
    // The answer goes to the root's watchers of its own changes.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    static uint32_t pings = 0;
    const uint32_t stamp = ++pings;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    bool answered = false;
    return WaitFor([&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* answer = reinterpret_cast<xcb_client_message_event_t*>(event);
                answered =
                    answered || (answer->window == root && answer->type == protocols &&
                                 answer->data.data32[0] == ping && answer->data.data32[1] == stamp);
            }
            std::free(event);
        }
        return answered;
    });
}

// What is asked of the window manager at the root, by any program on the display (this one,
// Tamburo, the test's own hand), and the display's changes of the active window, each with
// the real time it came at: a failure's message tells what led to the display it shows.
// Watched over a connection of its own, on a thread of its own, from its start until it goes
// (request, wake, join).
class RootRequests {
  public:
    struct Entry {
        std::chrono::steady_clock::time_point at;
        xcb_atom_t type = 0;  // the request's; 0 for a change of the active window
        uint32_t window = 0;  // the window it is about; the new active window
        uint32_t data[5] = {};
        xcb_timestamp_t time = 0;  // the display's time of a change of the active window
    };

    RootRequests() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_start = std::chrono::steady_clock::now();
        if (xcb_connection_has_error(m_connection) != 0 || ::pipe(m_wake) != 0) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        for (const char* name : {"_NET_ACTIVE_WINDOW", "_NET_RESTACK_WINDOW", "WM_CHANGE_STATE",
                                 "_NET_WM_STATE", "_NET_MOVERESIZE_WINDOW", "_NET_CLOSE_WINDOW"})
            m_types.push_back(Intern(name));
        m_active = m_types[0];
        // Requests to the window manager go to the root's watchers of its children.
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_thread = std::thread([this] { Run(); });
    }
    ~RootRequests() {
        if (m_thread.joinable()) {
            m_stop = true;
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
            m_thread.join();
        }
        for (const int end : m_wake)
            if (end >= 0) ::close(end);
        xcb_disconnect(m_connection);
    }
    RootRequests(const RootRequests&) = delete;
    RootRequests& operator=(const RootRequests&) = delete;

    std::chrono::steady_clock::time_point Start() const { return m_start; }
    // What came so far, oldest first.
    std::vector<Entry> Entries() const {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

  private:
    // At most this many are kept: the latest tell what led to a failure.
    static constexpr std::size_t kKept = 400;

    xcb_atom_t Intern(const char* name) {
        XReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(
                m_connection,
                xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{0};
    }
    void Keep(const Entry& entry) {
        std::lock_guard lock(m_mutex);
        if (m_entries.size() == kKept) m_entries.erase(m_entries.begin());
        m_entries.push_back(entry);
    }
    void Take(const xcb_generic_event_t* event) {
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (std::find(m_types.begin(), m_types.end(), message->type) == m_types.end()) return;
            Entry entry{.at = std::chrono::steady_clock::now(),
                        .type = message->type,
                        .window = message->window};
            std::copy(message->data.data32, message->data.data32 + 5, entry.data);
            Keep(entry);
        } else if (kind == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change->window != m_root || change->atom != m_active) return;
            // Read at once: a later change tells of itself.
            XReply<xcb_get_property_reply_t> value(
                xcb_get_property_reply(
                    m_connection,
                    xcb_get_property(m_connection, 0, m_root, m_active, XCB_ATOM_WINDOW, 0, 1),
                    nullptr),
                &std::free);
            Entry entry{.at = std::chrono::steady_clock::now(), .time = change->time};
            if (value && value->format == 32 && xcb_get_property_value_length(value.get()) >= 4)
                entry.window = *static_cast<const uint32_t*>(xcb_get_property_value(value.get()));
            Keep(entry);
        }
    }
    void Run() {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stop && xcb_connection_has_error(m_connection) == 0) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                Take(event);
                std::free(event);
            }
            pollfd waits[] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            ::poll(waits, 2, -1);
        }
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    std::vector<xcb_atom_t> m_types;
    xcb_atom_t m_active = 0;
    std::chrono::steady_clock::time_point m_start;
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;  // guarded by m_mutex
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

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
    // Asks for the user's attention: marked by the window manager, or urgent (WM_HINTS), which
    // a window manager may show without its mark (metacity marks only a covered window).
    bool AsksForAttention(uint32_t window) const {
        constexpr uint32_t kUrgencyHint = 1U << 8;
        const auto hints = Values(window, "WM_HINTS", XCB_ATOM_WM_HINTS);
        return HasState(window, "_NET_WM_STATE_DEMANDS_ATTENTION") ||
               (!hints.empty() && (hints[0] & kUrgencyHint) != 0);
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

    // Whose windows are whose, and what led to them, for a failure's message. -------------

    // True when `window` was made over this program's connection (Qt's): one of its windows.
    bool Own(uint32_t window) const {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        return window != 0 && (window & ~setup->resource_id_mask) == setup->resource_id_base;
    }
    // Whose `window` is: "this program", "Tamburo <pid>", "process <pid> (<its name>)", or
    // "another program" when it names no process (_NET_WM_PID), as a plain X client does;
    // "gone" once it was destroyed.
    std::string Owner(uint32_t window) const {
        if (window == 0) return "none";
        if (Own(window)) return "this program";
        if (!Exists(window)) return "gone";
        const auto pid = Values(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        if (pid.empty()) return "another program";
        if (pid[0] == static_cast<uint32_t>(::getpid())) return "this program";
        std::error_code error;
        const std::string name =
            std::filesystem::read_symlink("/proc/" + std::to_string(pid[0]) + "/exe", error)
                .filename()
                .string();
        if (name == "Tamburo") return "Tamburo " + std::to_string(pid[0]);
        return "process " + std::to_string(pid[0]) + " (" + (error ? "gone" : name) + ")";
    }
    // What the test calls `window` ("the sheet"), which Describe shows with it.
    void Name(uint32_t window, std::string name) {
        if (window != 0) m_names[window] = std::move(name);
    }
    // `window` for a message: its id, what the test calls it, and whose it is.
    std::string Label(uint32_t window) const {
        if (window == 0) return "none";
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", window);
        const auto name = m_names.find(window);
        return std::string(id) + (name != m_names.end() ? " " + name->second : "") + " (" +
               Owner(window) + ")";
    }
    // From now on the requests to the window manager at the root are kept for Describe.
    void WatchRequests() { m_requests = std::make_shared<RootRequests>(); }

    // The display's view for a failure's message: the active window and the input focus; the
    // window manager's windows bottom to top (without one, the windows mapped at the root),
    // each with whose it is, its title and what the window manager keeps for it; and, once
    // WatchRequests was called, the latest requests to the window manager and changes of the
    // active window, with the time they came at.
    std::string Describe() const {
        std::string text = "active " + Label(Active()) + ", input focus " + Label(InputFocus());
        std::vector<uint32_t> windows = Stacking();
        const bool managed = !WindowManagerName().empty();
        if (!managed) {
            windows.clear();
            for (const uint32_t window : RootChildren())
                if (Viewable(window)) windows.push_back(window);
        }
        text += managed ? "; stacking, bottom to top:" : "; mapped at the root, bottom to top:";
        for (const uint32_t window : windows) text += "\n  " + Label(window) + Details(window);
        if (windows.empty()) text += " none";
        if (m_requests) text += "\n" + DescribeRequests(*m_requests);
        return text;
    }
    // The windows of other clients than this program's connection that are on the display:
    // those the window manager lists, or, without one, those mapped at the root.
    std::vector<uint32_t> WindowsOfOthers() const {
        std::vector<uint32_t> found;
        if (!WindowManagerName().empty()) {
            for (const uint32_t window : Values(m_root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW))
                if (!Own(window)) found.push_back(window);
        } else {
            for (const uint32_t window : RootChildren())
                if (!Own(window) && Viewable(window)) found.push_back(window);
        }
        return found;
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
    // The children of the root, bottom to top.
    std::vector<uint32_t> RootChildren() const {
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), &error),
            &std::free);
        std::free(error);
        if (!tree) return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        return {children, children + xcb_query_tree_children_length(tree.get())};
    }
    // False once `window` was destroyed.
    bool Exists(uint32_t window) const {
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), &error),
            &std::free);
        std::free(error);
        return attributes != nullptr;
    }
    bool Viewable(uint32_t window) const {
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), &error),
            &std::free);
        std::free(error);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    uint32_t InputFocus() const {
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), &error),
            &std::free);
        std::free(error);
        return focus ? focus->focus : 0;
    }
    std::string AtomName(xcb_atom_t atom) const {
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), &error),
            &std::free);
        std::free(error);
        if (!name) return "atom " + std::to_string(atom);
        return {xcb_get_atom_name_name(name.get()),
                static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get()))};
    }
    // Where `window` is on the screen with the window manager's frame around it (its
    // _NET_FRAME_EXTENTS), for Describe: " at X,Y WxH"; empty when it is not on the display.
    std::string Geometry(uint32_t window) const {
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), &error),
            &std::free);
        std::free(error);
        error = nullptr;
        XReply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(
                m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0),
                &error),
            &std::free);
        std::free(error);
        if (!geometry || !origin) return {};
        auto extents = Values(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
        extents.resize(4, 0);  // left, right, top, bottom
        const int x = origin->dst_x - static_cast<int>(extents[0]);
        const int y = origin->dst_y - static_cast<int>(extents[2]);
        const int width = geometry->width + static_cast<int>(extents[0] + extents[1]);
        const int height = geometry->height + static_cast<int>(extents[2] + extents[3]);
        return " at " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) +
               "x" + std::to_string(height);
    }
    // A window's title and what the window manager keeps for it, for Describe.
    std::string Details(uint32_t window) const {
        std::string title = Text(window, "_NET_WM_NAME");
        if (title.empty()) title = Text(window, "WM_NAME");
        std::string text = " \"" + title + "\"" + Geometry(window);
        const auto state = Values(window, "WM_STATE", Atom("WM_STATE"));
        if (!state.empty() && state[0] == kIconicState) text += ", minimised";
        if (!Viewable(window)) text += ", not mapped";
        static const std::pair<const char*, const char*> kStates[] = {
            {"_NET_WM_STATE_HIDDEN", "hidden"},
            {"_NET_WM_STATE_ABOVE", "kept above all"},
            {"_NET_WM_STATE_MODAL", "modal"},
            {"_NET_WM_STATE_DEMANDS_ATTENTION", "asks for attention"}};
        for (const auto& [atom, said] : kStates)
            if (HasState(window, atom)) text += std::string(", ") + said;
        const auto hints = Values(window, "WM_HINTS", XCB_ATOM_WM_HINTS);
        if (!hints.empty() && (hints[0] & (1U << 8)) != 0) text += ", urgent";
        const auto owner = Values(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
        if (!owner.empty() && owner[0] != 0) text += ", kept above " + Label(owner[0]);
        return text;
    }
    // The latest requests and changes of the active window that `requests` saw.
    std::string DescribeRequests(const RootRequests& requests) const {
        constexpr std::size_t kShown = 40;
        const auto entries = requests.Entries();
        std::string text =
            "requests to the window manager and changes of the active window, ms "
            "into the test";
        if (entries.size() > kShown)
            text += " (the last " + std::to_string(kShown) + " of " +
                    std::to_string(entries.size()) + ")";
        text += entries.empty() ? ": none" : ":";
        const auto source = [](uint32_t value) {
            return value == kFromTheUser ? "from the user" : value == 1 ? "from a program" : "old";
        };
        for (std::size_t i = entries.size() > kShown ? entries.size() - kShown : 0;
             i < entries.size(); ++i) {
            const RootRequests::Entry& entry = entries[i];
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(entry.at - requests.Start())
                    .count();
            text += "\n  +" + std::to_string(ms) + " ";
            if (entry.type == 0) {
                text += "active " + Label(entry.window) + " at " + std::to_string(entry.time);
                continue;
            }
            const std::string type = AtomName(entry.type);
            const uint32_t* data = entry.data;
            text += type + " " + Label(entry.window);
            if (type == "_NET_ACTIVE_WINDOW") {
                text += std::string(" ") + source(data[0]) + ", time " + std::to_string(data[1]);
            } else if (type == "_NET_RESTACK_WINDOW") {
                static const char* const modes[] = {"above", "below", "top if", "bottom if",
                                                    "opposite"};
                text += std::string(" ") + source(data[0]) + ", " +
                        (data[2] < 5 ? modes[data[2]] : "?") + " " + Label(data[1]);
            } else if (type == "WM_CHANGE_STATE") {
                text += data[0] == kIconicState ? " minimise" : " state " + std::to_string(data[0]);
            } else if (type == "_NET_WM_STATE") {
                static const char* const actions[] = {"remove", "add", "toggle"};
                text += std::string(" ") + (data[0] < 3 ? actions[data[0]] : "?");
                for (const uint32_t atom : {data[1], data[2]})
                    if (atom != 0) text += " " + AtomName(atom);
                text += std::string(", ") + source(data[3]);
            } else if (type == "_NET_MOVERESIZE_WINDOW") {
                text += " to " + std::to_string(static_cast<int32_t>(data[1])) + "," +
                        std::to_string(static_cast<int32_t>(data[2]));
            }
        }
        return text;
    }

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
    // What the test calls its windows.
    std::map<uint32_t, std::string> m_names;
    // Shared by copies: one watch for the display.
    std::shared_ptr<RootRequests> m_requests;
};

}  // namespace ormidon::test
