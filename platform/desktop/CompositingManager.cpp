/*
 * Decides by the name of the Qt platform: "wayland..." is true at once, "xcb" asks the X server,
 * and every other name gives false. The X11 path builds a selection name from the screen number in
 * DISPLAY, then makes two blocking round trips, one for the atom and one for its owner. A missing
 * connection or reply ends in false.
 */
#include "platform/desktop/CompositingManager.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QGuiApplication>
#include <QString>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace glimmora::desktop {
namespace {

// The screen part of DISPLAY (":0.1" is screen 1); 0 when it has none.
int defaultScreenNumber() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr) return 0;
    const char* colon = std::strrchr(display, ':');
    if (colon == nullptr) return 0;
    // Searching from the last colon keeps dots in a host name out: "host.lan:0.1" gives 1,
    // "host.lan:0" gives 0.
    const char* dot = std::strchr(colon, '.');
    return dot == nullptr ? 0 : std::atoi(dot + 1);
}

bool x11CompositingManagerRunning() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(defaultScreenNumber());
    // The argument 1 means only-if-exists, so asking does not create the atom. XCB replies are
    // malloc'ed, hence std::free as the deleter.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
                              nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;  // nobody ever claimed it
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    // An atom outlives the program that made it, so only a current owner proves that a manager
    // runs.
    return owner && owner->owner != XCB_NONE;
}

}  // namespace

bool compositingManagerRunning() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) return x11CompositingManagerRunning();
    // A Wayland session is its own compositor.
    return platform.startsWith(QLatin1String("wayland"));
}

}  // namespace glimmora::desktop
