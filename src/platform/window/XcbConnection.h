#pragma once
// Inside the window half of the platform layer only (WindowManager, WindowListWatch): Qt's own
// xcb connection, atoms, and the replies of the X server. Not for other folders: they ask
// through WindowManager.h and WindowListWatch.h.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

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

// The atom named `name`; kNoAtom when the server does not answer.
inline xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        &error));
    std::free(error);
    return reply ? reply->atom : kNoAtom;
}

// The atoms named `names`, in their order, asked for together in one round trip; kNoAtom for
// any the server does not answer.
template <std::size_t N>
std::array<xcb_atom_t, N> Atoms(xcb_connection_t* connection, const char* const (&names)[N]) {
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] =
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, N> atoms{};
    for (std::size_t i = 0; i < N; ++i) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], &error));
        std::free(error);
        atoms[i] = reply ? reply->atom : kNoAtom;
    }
    return atoms;
}

}  // namespace ormidon::xcb_internal
