/*
 * Reads and changes a window's state as the window manager has it, over Qt's connection.
 * IsMinimisedOrWithdrawn checks that the window exists, then reads WM_STATE, then _NET_WM_STATE,
 * and only for an unmapped window the root's _NET_CLIENT_LIST. ClearDemandsAttention sends an EWMH
 * _NET_WM_STATE removal to the root.
 */
#include "platform/window/WindowStates.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <vector>

#include "platform/window/XcbConnection.h"

namespace ormidon {
using namespace xcb_internal;

namespace {
// At most 64 items, in a round trip of their own; empty when the reply is missing, is not 32-bit,
// or has a type other than `t`.
std::vector<uint32_t> Values32(xcb_connection_t* c, xcb_window_t w, xcb_atom_t p, xcb_atom_t t) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, p, t, 0, 64), &error));
    std::free(error);
    if (!reply || reply->format != 32 || reply->type != t) return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {data, data + std::max(xcb_get_property_value_length(reply.get()), 0) / 4};
}
}  // namespace

bool IsMinimisedOrWithdrawn(uint64_t id) {
    xcb_connection_t* c = Connection();
    if (c == nullptr || !IsWindowId(id)) return false;
    const auto w = static_cast<xcb_window_t>(id);
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), &error));
    std::free(error);
    // No attributes means `id` names no window, which gives false.
    if (!attributes) return false;
    const xcb_atom_t wmState = Atom(c, "WM_STATE");
    const auto state = Values32(c, w, wmState, wmState);
    // 3 is ICCCM's IconicState, held in WM_STATE's first field.
    if (!state.empty() && state[0] == 3) return true;
    const auto states = Values32(c, w, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM);
    if (std::find(states.begin(), states.end(), Atom(c, "_NET_WM_STATE_HIDDEN")) != states.end())
        return true;
    // A mapped window that is neither iconic nor hidden counts as shown.
    if (attributes->map_state != XCB_MAP_STATE_UNMAPPED) return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    const auto clients = Values32(c, screens.data->root, Atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    // Unmapped and absent from the window manager's list means withdrawn; unmapped but still
    // listed gives false.
    return std::find(clients.begin(), clients.end(), w) == clients.end();
}

bool ClearDemandsAttention(uint64_t id) {
    xcb_connection_t* c = Connection();
    if (c == nullptr || !IsWindowId(id)) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(id);
    message.type = Atom(c, "_NET_WM_STATE");
    // Action 0 is EWMH's remove; data32[2] stays 0, so no second state is named.
    message.data.data32[0] = 0;
    message.data.data32[1] = Atom(c, "_NET_WM_STATE_DEMANDS_ATTENTION");
    // Source 2 asks as a pager does.
    message.data.data32[3] = 2;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    xcb_send_event(c, 0, screens.data->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    // True once sent; the window manager's answer is not awaited.
    return true;
}
}  // namespace ormidon
