#pragma once
// Small helpers for talking to the X server over Qt's own xcb connection.
#include <cstdlib>
#include <memory>
#include <string_view>

#include <xcb/xcb.h>

namespace glimmora::tray::xcb {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Qt's connection, or null when the application does not run on X11.
xcb_connection_t* connection();
xcb_window_t rootWindow(xcb_connection_t* connection, int screen);
int defaultScreen();
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name);
// The owner of a selection, or none.
xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection);

}  // namespace glimmora::tray::xcb
