/*
 * Announces program starts and ends to the window manager as freedesktop startup-notification
 * text, "new:" with ID, NAME and SCREEN, or "remove:" with ID, sent to the root window.
 * InstallStartupNotification registers Announce and End with SetStartupAnnouncer, and each text
 * goes out through Send in 20-byte client messages.
 */
#include "platform/window/StartupNotification.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/StartupNotice.h"
#include "platform/window/XcbConnection.h"

namespace ormidon {
namespace {

using xcb_internal::Atoms;
using xcb_internal::Connection;

// A value in double quotes, its quotes and backslashes escaped.
std::string Quoted(const std::string& value) {
    std::string quoted = "\"";
    for (const char c : value) {
        // Example: a"b becomes "a\"b".
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Sends `text` with its closing NUL to the root in pieces of 20 bytes: the first as
// _NET_STARTUP_INFO_BEGIN, the rest as _NET_STARTUP_INFO.
void Send(const std::string& text) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return;
    const xcb_window_t root = xcb_internal::Root(connection);
    if (root == 0) return;
    static constexpr const char* kNames[] = {"_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO"};
    const auto atoms = Atoms(connection, kNames);
    // Both atoms are needed, since the first piece and the later pieces use different types;
    // otherwise nothing is sent.
    if (atoms[0] == xcb_internal::kNoAtom || atoms[1] == xcb_internal::kNoAtom) return;
    // The NUL is counted so the receiver sees where the text ends. Example: 45 characters give 46
    // bytes, sent at offsets 0, 20 and 40, with the last piece carrying 6 bytes and zeros after
    // them.
    const std::size_t length = text.size() + 1;
    for (std::size_t sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 8;
        message.window = root;
        message.type = sent == 0 ? atoms[0] : atoms[1];
        std::memcpy(message.data.data8, text.c_str() + sent,
                    std::min<std::size_t>(20, length - sent));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(connection);
}

void Announce(const std::string& id, const std::string& name) {
    Send("new: ID=" + Quoted(id) + " NAME=" + Quoted(name) + " SCREEN=0");
}

void End(const std::string& id) { Send("remove: ID=" + Quoted(id)); }

}  // namespace

void InstallStartupNotification() { SetStartupAnnouncer({&Announce, &End}); }

}  // namespace ormidon
