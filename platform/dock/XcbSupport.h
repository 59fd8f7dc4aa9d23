#pragma once
// Small helpers for the dock's X11 requests: replies that free themselves, atoms by name.
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace glimmora::dock::xcb {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The atom of that name, made when missing; XCB_ATOM_NONE when the server does not answer.
inline xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace glimmora::dock::xcb
