/*
 * Looks up the owner of the default screen's compositing selection, which is _NET_WM_CM_S0 for
 * screen 0.
 */
#include "platform/tray/Compositing.h"

#include <string>

#include "platform/tray/XcbSupport.h"

namespace glimmora::tray {

bool compositorRuns() {
    xcb_connection_t* c = xcb::connection();
    if (!c) return true;
    const std::string name = "_NET_WM_CM_S" + std::to_string(xcb::defaultScreen());
    return xcb::selectionOwner(c, xcb::atom(c, name)) != XCB_NONE;
}

}  // namespace glimmora::tray
