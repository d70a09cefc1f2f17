#pragma once
// Another program on the real X display of the display tests: windows of an X connection of
// its own, which the test program's Qt does not know.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "XDisplay.h"

namespace ormidon::test {

// Another program on the display: a plain window of a connection of its own, which names no
// process. It also watches what is asked of the window manager.
class OtherProgram {
  public:
    OtherProgram() : m_connection(xcb_connect(nullptr, nullptr)) {
        // A connection that failed has no setup to read: Connected() tells the test.
        if (Connected()) m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherProgram() { xcb_disconnect(m_connection); }
    bool Connected() const { return xcb_connection_has_error(m_connection) == 0; }

    // A window of 320 x 200, or as large as the screen (which covers every other window).
    uint32_t NewWindow(const char* title, bool screenSized = false) {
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
        xcb_map_window(m_connection, window);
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
};

}  // namespace ormidon::test
