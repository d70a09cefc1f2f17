#pragma once
// Another program on the real X display of the display tests: windows of an X connection of
// its own, which the test program's Qt does not know.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "XDisplay.h"

namespace ormidon::test {

// Another program on the display: a plain window of a connection of its own, which names no
// process. It also watches what is asked of the window manager. Its windows carry no user time
// (_NET_WM_USER_TIME) unless it is noted or StampPresses stamps them, as a plain Xlib
// program's (xmessage) do: openbox then gives a new window of any program the keyboard as it
// maps it, whatever that window's time.
class OtherProgram {
  public:
    OtherProgram() : m_connection(xcb_connect(nullptr, nullptr)) {
        // A connection that failed has no setup to read: Connected() tells the test.
        if (Connected()) m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherProgram() {
        m_stamper.reset();
        xcb_disconnect(m_connection);
    }
    bool Connected() const { return xcb_connection_has_error(m_connection) == 0; }

    // A window of 320 x 200, or as large as the screen (which covers every other window).
    uint32_t NewWindow(const char* title, bool screenSized = false) {
        const uint32_t window = NewUnmappedWindow(title, screenSized);
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        return window;
    }
    // The same window, not yet mapped: the program's own map, or a window manager's, shows it.
    uint32_t NewUnmappedWindow(const char* title, bool screenSized = false) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t background = screen->white_pixel;
        const uint16_t width = screenSized ? screen->width_in_pixels : 320;
        const uint16_t height = screenSized ? screen->height_in_pixels : 200;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 40, 40, width, height,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          &background);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, static_cast<uint32_t>(std::strlen(title)), title);
        // It takes the keyboard when it is given (WM_HINTS: the input hint set).
        const uint32_t hints[9] = {1, 1};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS,
                            XCB_ATOM_WM_HINTS, 32, 9, hints);
        xcb_flush(m_connection);
        return window;
    }
    // Unmaps or maps any window, as its program would: the window manager lets go of it or
    // takes it on.
    void Unmap(uint32_t window) {
        xcb_unmap_window(m_connection, window);
        xcb_flush(m_connection);
    }
    void Map(uint32_t window) {
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
    }
    void Destroy(uint32_t window) {
        xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
    }
    // Sets `window`'s property `name` to `count` values of `format` bits (8 or 32) of `type`.
    void SetProperty(uint32_t window, const char* name, xcb_atom_t type, uint8_t format,
                     uint32_t count, const void* data) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, Atom(name), type, format,
                            count, data);
        Sync();
    }
    // The process `window` says is its own (_NET_WM_PID).
    void SetPid(uint32_t window, uint32_t pid) {
        SetProperty(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    // The time of the user's last input to `window` (_NET_WM_USER_TIME), as a toolkit stamps
    // it at a press.
    void NoteUserTime(uint32_t window, uint32_t time) {
        SetProperty(window, "_NET_WM_USER_TIME", XCB_ATOM_CARDINAL, 32, 1, &time);
    }
    // From now on a press of a key or a button in `window` is stamped on it as its user time
    // (_NET_WM_USER_TIME), as a toolkit stamps it: window managers weigh other programs'
    // requests and new windows against it.
    void StampPresses(uint32_t window) {
        if (!m_stamper) m_stamper = std::make_unique<Stamper>();
        m_stamper->Watch(window);
    }
    // Keeps `window`'s user time on a window of its own (_NET_WM_USER_TIME_WINDOW), as Qt
    // does, stamped `time`; that window.
    uint32_t NoteUserTimeApart(uint32_t window, uint32_t time) {
        const xcb_window_t apart = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, apart, window, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        SetProperty(apart, "_NET_WM_USER_TIME", XCB_ATOM_CARDINAL, 32, 1, &time);
        SetProperty(window, "_NET_WM_USER_TIME_WINDOW", XCB_ATOM_WINDOW, 32, 1, &apart);
        return apart;
    }
    // Asks the window manager, as `window`'s program does, to add `state` (_NET_WM_STATE_...).
    void AddState(uint32_t window, const char* state) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = Atom("_NET_WM_STATE");
        message.data.data32[0] = 1;  // add
        message.data.data32[1] = Atom(state);
        message.data.data32[3] = 1;  // an application
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }
    // From now on the requests sent to the root are seen here.
    void WatchRoot() {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        Sync();
    }
    // The requests of type `type` about `window` that came since WatchRoot, oldest first.
    std::vector<xcb_client_message_event_t> Requests(uint32_t window, xcb_atom_t type) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
                m_requests.push_back(*reinterpret_cast<xcb_client_message_event_t*>(event));
            std::free(event);
        }
        std::vector<xcb_client_message_event_t> found;
        for (const auto& request : m_requests)
            if (request.window == window && request.type == type) found.push_back(request);
        return found;
    }
    // Forgets the requests that came so far: Requests tells of those that come from now on.
    void ForgetRequests() {
        Sync();
        (void)Requests(XCB_NONE, XCB_NONE);
        m_requests.clear();
    }
    // True once a request of type `type` about `window` came, with `second` as its second value.
    bool SawRequest(uint32_t window, xcb_atom_t type, uint32_t second) {
        for (const auto& request : Requests(window, type))
            if (request.data.data32[1] == second) return true;
        return false;
    }

    // Waits until the server has taken what this program sent: whatever the test does next
    // comes after it, and what the server sent it before is in.
    void Sync() {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

  private:
    // Stamps the presses on a connection of its own, on a thread of its own: the test's
    // connection reads what is asked of the window manager. Ends (request, wake, join) as it
    // goes.
    class Stamper {
      public:
        Stamper() : m_connection(xcb_connect(nullptr, nullptr)) {
            if (xcb_connection_has_error(m_connection) != 0 || ::pipe(m_wake) != 0) return;
            const char name[] = "_NET_WM_USER_TIME";
            XReply<xcb_intern_atom_reply_t> atom(
                xcb_intern_atom_reply(
                    m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr),
                &std::free);
            m_userTime = atom ? atom->atom : 0;
            m_thread = std::thread([this] { Run(); });
        }
        ~Stamper() {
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
        void Watch(uint32_t window) {
            const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS;
            xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &events);
            std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection),
                                                nullptr));
        }

      private:
        void Run() {
            const int fd = xcb_get_file_descriptor(m_connection);
            while (!m_stop && xcb_connection_has_error(m_connection) == 0) {
                while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                    const uint8_t type = event->response_type & 0x7f;
                    if (type == XCB_KEY_PRESS || type == XCB_BUTTON_PRESS) {
                        // Both kinds hold the time and the window in the same place.
                        const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                        const uint32_t time = press->time;
                        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, press->event,
                                            m_userTime, XCB_ATOM_CARDINAL, 32, 1, &time);
                        xcb_flush(m_connection);
                    }
                    std::free(event);
                }
                pollfd waits[] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
                ::poll(waits, 2, -1);
            }
        }

        xcb_connection_t* m_connection;
        xcb_atom_t m_userTime = 0;
        int m_wake[2] = {-1, -1};
        std::atomic<bool> m_stop{false};
        std::thread m_thread;
    };

    xcb_atom_t Atom(const char* name) {
        XReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(
                m_connection,
                xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{0};
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    std::vector<xcb_client_message_event_t> m_requests;
    std::unique_ptr<Stamper> m_stamper;
};

}  // namespace ormidon::test
