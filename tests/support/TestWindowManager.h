#pragma once
// A small window manager of the display tests' own, for a display that has none: it frames
// nothing, maps what asks to be mapped, keeps the lists and the active window that this
// program reads (_NET_SUPPORTING_WM_CHECK, _NET_CLIENT_LIST, _NET_CLIENT_LIST_STACKING,
// _NET_ACTIVE_WINDOW), and answers a program's move of a chosen window as a window manager
// may: granted, refused (the old place told again by a synthetic ConfigureNotify, ICCCM
// 4.1.5) or put elsewhere. It runs on a thread of its own with a connection of its own; it
// ends (request, wake, join) when it goes, and leaves the windows mapped where they are.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ormidon::test {

class TestWindowManager {
  public:
    enum class MoveAnswer { Grant, Refuse, Elsewhere };

    // Takes the display on; Running() tells whether it could (not when another window
    // manager runs).
    TestWindowManager() {
        if (::pipe(m_wake) != 0) return;
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection) != 0) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t events =
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t* error = xcb_request_check(
            m_connection,
            xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &events));
        if (error != nullptr) {
            std::free(error);
            return;
        }
        TakeOn();
        m_running = true;
        m_thread = std::thread([this] { Run(); });
    }
    ~TestWindowManager() {
        if (m_thread.joinable()) {
            m_stop = true;
            Wake();
            m_thread.join();
        }
        if (m_connection != nullptr) {
            if (m_running) LetGo();
            xcb_disconnect(m_connection);
        }
        for (const int end : m_wake)
            if (end >= 0) ::close(end);
    }
    TestWindowManager(const TestWindowManager&) = delete;
    TestWindowManager& operator=(const TestWindowManager&) = delete;

    bool Running() const { return m_running; }

    // How a program's move of `window` is answered once it is mapped; (`x`, `y`): where a
    // move put elsewhere goes, whatever was asked.
    void AnswerMovesOf(uint32_t window, MoveAnswer answer, int x = 0, int y = 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[window] = {answer, x, y};
    }
    // From now on a window is given the keyboard through the pointer: the focus goes to the
    // window under the pointer (PointerRoot), and the pointer to the window's middle, as a
    // window manager whose focus follows the pointer does. The window's program is told of the
    // focus only as one that came with the pointer.
    void GiveKeyboardThroughThePointer() { m_throughPointer = true; }
    // From now on, when the window with the keyboard goes, the keyboard goes on to `window`
    // by itself, but only as the next request for the keyboard comes in, which it then
    // refuses as older than that hand-over: as a window manager whose own hand-over falls
    // between a program's reading of the time and its request.
    void HandKeyboardOnLateTo(uint32_t window) { m_handOnLateTo = window; }
    // What a program asked of the window manager: a restack (a configure request with a
    // stacking), _NET_ACTIVE_WINDOW, _NET_RESTACK_WINDOW or WM_CHANGE_STATE, for `window`.
    struct Request {
        uint32_t window = 0;
        std::string what;
    };
    // Every request since the window manager took the display on, oldest first.
    std::vector<Request> Requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    // The moves that `window`'s program asked for since it was mapped.
    int MovesAskedOf(uint32_t window) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_moves.find(window);
        return found == m_moves.end() ? 0 : found->second;
    }
    // A move of `window` to (`x`, `y`) as the user makes it with the window manager.
    bool MoveAsUser(uint32_t window, int x, int y) {
        return Do([this, window, x, y] {
            const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
            xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                                 values);
        });
    }
    // Waits until the window manager took every event that the server had for it when it was
    // asked: what a program sent before its own round trip to the server is answered. False
    // when it did not within the bound.
    bool Sync() {
        return Do([this] {
            std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection),
                                                nullptr));
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                Handle(event);
                std::free(event);
            }
        });
    }

  private:
    struct Answer {
        MoveAnswer answer = MoveAnswer::Grant;
        int x = 0;
        int y = 0;
    };

    // Runs `work` on the window manager's thread and waits for it, within a bound.
    bool Do(std::function<void()> work) {
        if (!m_running) return false;
        std::unique_lock<std::mutex> lock(m_mutex);
        const uint64_t mine = ++m_asked;
        m_work.push_back(std::move(work));
        lock.unlock();
        Wake();
        lock.lock();
        return m_done.wait_for(lock, std::chrono::seconds(20), [&] { return m_finished >= mine; });
    }
    void Wake() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    }

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }
    void SetWindows(xcb_window_t window, xcb_atom_t property, const std::vector<uint32_t>& ids) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_WINDOW,
                            32, static_cast<uint32_t>(ids.size()), ids.data());
    }

    // The check window, what is supported, and the windows already mapped.
    void TakeOn() {
        m_check = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_check, m_root, -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
        SetWindows(m_check, check, {m_check});
        const char name[] = "Ormidon test";
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_check, Atom("_NET_WM_NAME"),
                            Atom("UTF8_STRING"), 8, sizeof name - 1, name);
        m_active = Atom("_NET_ACTIVE_WINDOW");
        m_clientList = Atom("_NET_CLIENT_LIST");
        m_stacking = Atom("_NET_CLIENT_LIST_STACKING");
        m_restack = Atom("_NET_RESTACK_WINDOW");
        m_frameExtents = Atom("_NET_FRAME_EXTENTS");
        m_requestExtents = Atom("_NET_REQUEST_FRAME_EXTENTS");
        m_moveResize = Atom("_NET_MOVERESIZE_WINDOW");
        m_wmState = Atom("WM_STATE");
        m_userTime = Atom("_NET_WM_USER_TIME");
        m_changeState = Atom("WM_CHANGE_STATE");
        const uint32_t supported[] = {check,     m_active,       m_clientList,     m_stacking,
                                      m_restack, m_frameExtents, m_requestExtents, m_moveResize};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, Atom("_NET_SUPPORTED"),
                            XCB_ATOM_ATOM, 32, std::size(supported), supported);
        // The windows mapped before: taken on as they are.
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (tree != nullptr) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
                if (attributes != nullptr && !attributes->override_redirect &&
                    attributes->map_state == XCB_MAP_STATE_VIEWABLE && children[i] != m_check)
                    Manage(children[i]);
                std::free(attributes);
            }
            std::free(tree);
        }
        SetWindows(m_root, check, {m_check});
        SetActive(XCB_NONE);
        xcb_flush(m_connection);
    }
    // What the window manager said goes with it; the windows stay.
    void LetGo() {
        for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW",
                                 "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"})
            xcb_delete_property(m_connection, m_root, Atom(name));
        xcb_destroy_window(m_connection, m_check);
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    void Run() {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stop) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                Handle(event);
                std::free(event);
            }
            RunWork();
            xcb_flush(m_connection);
            if (xcb_connection_has_error(m_connection) != 0) break;
            pollfd waits[] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            ::poll(waits, 2, -1);
            if ((waits[1].revents & POLLIN) != 0) {
                char bytes[64];
                [[maybe_unused]] const ssize_t got = ::read(m_wake[0], bytes, sizeof bytes);
            }
        }
        // Asked work is finished all the same: nobody waits for it past the stop.
        RunWork();
    }
    void RunWork() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_work.empty()) {
            std::function<void()> work = std::move(m_work.front());
            m_work.pop_front();
            lock.unlock();
            if (!m_stop) work();
            xcb_flush(m_connection);
            lock.lock();
            ++m_finished;
            m_done.notify_all();
        }
    }

    bool IsClient(xcb_window_t window) const {
        return std::find(m_clients.begin(), m_clients.end(), window) != m_clients.end();
    }
    void Manage(xcb_window_t window) {
        if (IsClient(window)) return;
        m_clients.push_back(window);
        const uint32_t events = XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &events);
        const uint32_t normal[] = {1, XCB_NONE};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_wmState, m_wmState, 32,
                            2, normal);
        const uint32_t none[4] = {};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_frameExtents,
                            XCB_ATOM_CARDINAL, 32, 4, none);
        ListClients();
    }
    void Forget(xcb_window_t window) {
        if (!IsClient(window)) return;
        m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), window), m_clients.end());
        if (m_activeWindow == window) {
            SetActive(XCB_NONE);
            m_handOnPending = m_handOnLateTo.load();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_moves.erase(window);
        }
        ListClients();
    }
    void ListClients() {
        SetWindows(m_root, m_clientList, m_clients);
        std::vector<uint32_t> stacking;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (tree != nullptr) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                if (IsClient(children[i])) stacking.push_back(children[i]);
            std::free(tree);
        }
        SetWindows(m_root, m_stacking, stacking);
    }
    void SetActive(xcb_window_t window) {
        m_activeWindow = window;
        SetWindows(m_root, m_active, {window});
    }
    void Activate(xcb_window_t window) {
        if (!IsClient(window)) return;
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_get_geometry_reply_t geometry{};
        if (m_throughPointer && Geometry(window, geometry)) {
            xcb_warp_pointer(m_connection, XCB_NONE, window, 0, 0, 0, 0,
                             static_cast<int16_t>(geometry.width / 2),
                             static_cast<int16_t>(geometry.height / 2));
            xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT,
                                XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        } else {
            xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window,
                                XCB_CURRENT_TIME);
        }
        SetActive(window);
        ListClients();
    }
    // A window shown with a user time of 0 asks not to get the keyboard as it maps.
    bool TakesKeyboardAtMap(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, m_userTime, XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        const bool zero = reply != nullptr && reply->format == 32 &&
                          xcb_get_property_value_length(reply) == 4 &&
                          *static_cast<const uint32_t*>(xcb_get_property_value(reply)) == 0;
        std::free(reply);
        return !zero;
    }
    // Where `window` is now (no frame: its own place on the root).
    bool Geometry(xcb_window_t window, xcb_get_geometry_reply_t& geometry) {
        xcb_get_geometry_reply_t* reply =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (reply == nullptr) return false;
        geometry = *reply;
        std::free(reply);
        return true;
    }

    void Handle(xcb_generic_event_t* event) {
        switch (event->response_type & 0x7f) {
            case XCB_MAP_REQUEST: {
                const xcb_window_t window =
                    reinterpret_cast<xcb_map_request_event_t*>(event)->window;
                xcb_map_window(m_connection, window);
                Manage(window);
                if (TakesKeyboardAtMap(window)) Activate(window);
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
                if (unmap->event == m_root && IsClient(unmap->window)) {
                    xcb_delete_property(m_connection, unmap->window, m_wmState);
                    Forget(unmap->window);
                }
                break;
            }
            case XCB_DESTROY_NOTIFY:
                Forget(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
                break;
            case XCB_CONFIGURE_REQUEST:
                Configure(*reinterpret_cast<xcb_configure_request_event_t*>(event));
                break;
            case XCB_FOCUS_IN: {
                const auto* focus = reinterpret_cast<xcb_focus_in_event_t*>(event);
                if (IsClient(focus->event) && focus->detail != XCB_NOTIFY_DETAIL_POINTER &&
                    focus->detail != XCB_NOTIFY_DETAIL_INFERIOR && focus->event != m_activeWindow)
                    SetActive(focus->event);
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                const uint32_t* data = message->data.data32;
                if (message->type == m_active || message->type == m_restack ||
                    message->type == m_changeState)
                    Record(message->window, message->type == m_active    ? "_NET_ACTIVE_WINDOW"
                                            : message->type == m_restack ? "_NET_RESTACK_WINDOW"
                                                                         : "WM_CHANGE_STATE");
                if (message->type == m_active) {
                    if (m_handOnPending != XCB_NONE)
                        Activate(std::exchange(m_handOnPending, 0));
                    else
                        Activate(message->window);
                } else if (message->type == m_restack && IsClient(message->window)) {
                    Restack(message->window, data[1], data[2]);
                } else if (message->type == m_requestExtents) {
                    const uint32_t none[4] = {};
                    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, message->window,
                                        m_frameExtents, XCB_ATOM_CARDINAL, 32, 4, none);
                } else if (message->type == m_moveResize && IsClient(message->window)) {
                    const uint32_t values[] = {data[1], data[2]};
                    xcb_configure_window(m_connection, message->window,
                                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
                }
                break;
            }
            default:
                break;
        }
    }
    void Restack(xcb_window_t window, xcb_window_t sibling, uint32_t mode) {
        if (sibling != XCB_NONE && IsClient(sibling) && sibling != window) {
            const uint32_t values[] = {sibling, mode};
            xcb_configure_window(m_connection, window,
                                 XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        } else {
            xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        }
        ListClients();
    }
    void Record(uint32_t window, const char* what) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back({window, what});
    }
    // A program's request to move, size or stack its window.
    void Configure(const xcb_configure_request_event_t& request) {
        if ((request.value_mask & XCB_CONFIG_WINDOW_STACK_MODE) != 0)
            Record(request.window, "restack");
        const bool moves = (request.value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y)) != 0;
        Answer answer;
        if (moves && IsClient(request.window)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_moves[request.window];
            const auto found = m_answers.find(request.window);
            if (found != m_answers.end()) answer = found->second;
        }
        xcb_get_geometry_reply_t now{};
        if (!Geometry(request.window, now)) return;
        int x = (request.value_mask & XCB_CONFIG_WINDOW_X) != 0 ? request.x : now.x;
        int y = (request.value_mask & XCB_CONFIG_WINDOW_Y) != 0 ? request.y : now.y;
        if (moves && answer.answer == MoveAnswer::Refuse) {
            x = now.x;
            y = now.y;
        } else if (moves && answer.answer == MoveAnswer::Elsewhere) {
            x = answer.x;
            y = answer.y;
        }
        const uint16_t width =
            (request.value_mask & XCB_CONFIG_WINDOW_WIDTH) != 0 ? request.width : now.width;
        const uint16_t height =
            (request.value_mask & XCB_CONFIG_WINDOW_HEIGHT) != 0 ? request.height : now.height;
        const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), width,
                                   height};
        xcb_configure_window(m_connection, request.window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        if ((request.value_mask & XCB_CONFIG_WINDOW_STACK_MODE) != 0)
            Restack(
                request.window,
                (request.value_mask & XCB_CONFIG_WINDOW_SIBLING) != 0 ? request.sibling : XCB_NONE,
                request.stack_mode);
        if (moves && answer.answer == MoveAnswer::Refuse) {
            // Nothing moved: the program is told where the window still is.
            xcb_configure_notify_event_t told{};
            told.response_type = XCB_CONFIGURE_NOTIFY;
            told.event = request.window;
            told.window = request.window;
            told.x = static_cast<int16_t>(now.x);
            told.y = static_cast<int16_t>(now.y);
            told.width = width;
            told.height = height;
            told.border_width = 0;
            xcb_send_event(m_connection, 0, request.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&told));
        }
    }

    int m_wake[2] = {-1, -1};
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_check = 0;
    xcb_atom_t m_active = 0, m_clientList = 0, m_stacking = 0, m_restack = 0, m_frameExtents = 0,
               m_requestExtents = 0, m_moveResize = 0, m_wmState = 0, m_userTime = 0,
               m_changeState = 0;
    // The window manager's thread's own.
    std::vector<uint32_t> m_clients;
    xcb_window_t m_activeWindow = XCB_NONE;
    xcb_window_t m_handOnPending = XCB_NONE;

    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_work;
    uint64_t m_asked = 0;
    uint64_t m_finished = 0;
    std::map<uint32_t, Answer> m_answers;
    std::map<uint32_t, int> m_moves;
    std::vector<Request> m_requests;

    bool m_running = false;
    std::atomic<bool> m_throughPointer{false};
    std::atomic<uint32_t> m_handOnLateTo{XCB_NONE};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace ormidon::test
