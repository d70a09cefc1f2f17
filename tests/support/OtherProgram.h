#pragma once
// Another program on a real X display, for the display tests.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    // From now on the requests sent to the root are seen here.
    void WatchRoot() {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    // True once a request of type `type` about `window` came, with `second` as its second value.
    bool SawRequest(uint32_t window, xcb_atom_t type, uint32_t second) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->window == window && message->type == type &&
                    message->data.data32[1] == second)
                    m_seen = true;
            }
            std::free(event);
        }
        return m_seen;
    }

  private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    bool m_seen = false;
};

}  // namespace ormidon::test
