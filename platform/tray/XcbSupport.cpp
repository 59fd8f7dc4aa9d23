/*
 * Asks the X server questions over the connection Qt already holds, so the answers concern the
 * same display the widgets are on. Atom and selection lookups send a request and wait for its
 * reply, and a failed one comes back as the "none" value instead of an error. An atom found here
 * can be passed on to look up its selection's owner, since a missing atom simply yields no owner.
 */
#include "platform/tray/XcbSupport.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

namespace glimmora::tray::xcb {

xcb_connection_t* connection() {
    auto* app = qGuiApp;
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

int defaultScreen() {
    // Qt opens the display named by DISPLAY; its screen number follows the dot.
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    const std::string_view text(display);
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return 0;
    // The search starts at the colon because a host name may hold dots too: "host.lan:0.1" gives
    // screen 1, ":0" gives 0.
    const auto dot = text.find('.', colon);
    if (dot == std::string_view::npos) return 0;
    return std::atoi(std::string(text.substr(dot + 1)).c_str());
}

xcb_window_t rootWindow(xcb_connection_t* connection, int screen) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == screen) return it.data->root;
    }
    // A number beyond the last screen falls back to the first one.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
    // The 0 is only_if_exists, so the server creates an atom nobody has named yet.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
    if (selection == XCB_ATOM_NONE) return XCB_NONE;
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply ? reply->owner : xcb_window_t{XCB_NONE};
}

}  // namespace glimmora::tray::xcb
