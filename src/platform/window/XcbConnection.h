#pragma once
// Inside the window half of the platform layer only (platform/window): Qt's own xcb
// connection, atoms, the root, property reads and the replies of the X server. Not for other
// folders: they ask through WindowManager.h and the other headers there.
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace ormidon::xcb_internal {

inline constexpr xcb_atom_t kNoAtom = 0;

// X window ids are 32-bit; anything else names no window.
inline bool IsWindowId(uint64_t id) { return id != 0 && id <= UINT32_MAX; }

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
// A reply of the X server, freed with it.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Qt's own connection: what is sent here follows what Qt sent before, in order. Null off X11.
inline xcb_connection_t* Connection() {
    if (qGuiApp == nullptr) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The atoms interned on one connection: an atom keeps its number while the server runs, so
// each name is asked for once. A new connection (a later application's) starts afresh, and
// the application's end forgets them, so that a connection made later at the same address
// is not taken for the old one.
struct AtomCache {
    std::mutex mutex;
    xcb_connection_t* connection = nullptr;
    std::unordered_map<std::string, xcb_atom_t> atoms;

    static AtomCache& Instance() {
        static AtomCache cache;
        return cache;
    }
    static void Forget() {
        AtomCache& cache = Instance();
        const std::lock_guard lock(cache.mutex);
        cache.connection = nullptr;
        cache.atoms.clear();
    }
    // The atom of `name` on `connection` when it is known; kNoAtom when not.
    xcb_atom_t Find(xcb_connection_t* on, const char* name) {
        const std::lock_guard lock(mutex);
        if (on != connection) {
            if (connection == nullptr) qAddPostRoutine(&AtomCache::Forget);
            connection = on;
            atoms.clear();
        }
        const auto found = atoms.find(name);
        return found != atoms.end() ? found->second : kNoAtom;
    }
    void Keep(xcb_connection_t* on, const char* name, xcb_atom_t atom) {
        const std::lock_guard lock(mutex);
        if (on == connection && atom != kNoAtom) atoms.emplace(name, atom);
    }
};

// The atoms named `names`, in their order: those not known yet are asked for together, in one
// round trip at most; kNoAtom for any the server does not answer (asked again next time).
template <std::size_t N>
std::array<xcb_atom_t, N> Atoms(xcb_connection_t* connection, const char* const (&names)[N]) {
    AtomCache& cache = AtomCache::Instance();
    std::array<xcb_atom_t, N> atoms{};
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t i = 0; i < N; ++i) {
        atoms[i] = cache.Find(connection, names[i]);
        if (atoms[i] == kNoAtom)
            cookies[i] = xcb_intern_atom(connection, 0,
                                         static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (atoms[i] != kNoAtom) continue;
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], &error));
        std::free(error);
        atoms[i] = reply ? reply->atom : kNoAtom;
        cache.Keep(connection, names[i], atoms[i]);
    }
    return atoms;
}

// The atom named `name`; kNoAtom when the server does not answer.
inline xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const char* const names[] = {name};
    return Atoms(connection, names)[0];
}

// The first screen's root; 0 when the connection has no screen.
inline xcb_window_t Root(xcb_connection_t* connection) {
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : 0;
}

// Each helper below that many windows use sends all its requests before it takes the first
// reply: they go out together and the replies come back together, one round trip instead of
// one for each.

// A property of a window asked for, whose reply is taken later.
struct PropertyAsked {
    xcb_get_property_cookie_t cookie;
    xcb_atom_t type;
};

// Asks for the 32-bit values of `window`'s property of type `type`, at most `most`.
inline PropertyAsked AskValues(xcb_connection_t* connection, xcb_window_t window,
                               xcb_atom_t property, xcb_atom_t type, uint32_t most = 4096) {
    return {xcb_get_property(connection, 0, window, property, type, 0, most), type};
}

// The values asked for; empty when the window or the property is not there or is of another
// type.
inline std::vector<uint32_t> TakeValues(xcb_connection_t* connection, const PropertyAsked& asked) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, asked.cookie, &error));
    std::free(error);
    if (!reply || reply->format != 32 || reply->type != asked.type) return {};
    const int bytes = xcb_get_property_value_length(reply.get());
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(data, data + std::max(bytes, 0) / 4);
}

// The 32-bit values of `window`'s property of type `type`, at most `most`, in a round trip of
// their own.
inline std::vector<uint32_t> Values(xcb_connection_t* connection, xcb_window_t window,
                                    xcb_atom_t property, xcb_atom_t type, uint32_t most = 4096) {
    return TakeValues(connection, AskValues(connection, window, property, type, most));
}

}  // namespace ormidon::xcb_internal
