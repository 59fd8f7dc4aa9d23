/*
 * Edits the _NET_WM_STATE property of one native window as a read, filter and write: the atoms
 * already there are fetched, the two skip atoms are left out, they are appended again if skip is
 * set, and the result replaces the property. Without Qt's xcb feature the body does nothing, and
 * without an X11 connection it returns before sending a request.
 */
#include "platform/dock/X11TaskbarHint.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include <QGuiApplication>
#include <QWindow>
#include <qguiapplication_platform.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include "platform/dock/XcbSupport.h"
#endif

namespace glimmora::dock {

#if QT_CONFIG(xcb)
namespace {

template <typename T>
using XcbReply = xcb::Reply<T>;
using xcb::internAtom;

}  // namespace
#endif

void setSkipTaskbarHint(QWindow& window, bool skip) {
#if QT_CONFIG(xcb)
    auto* app = qGuiApp;
    auto* x11 = app != nullptr ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t ours[] = {internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                               internAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // Interning yields XCB_ATOM_NONE when no reply came. Stopping here leaves the property as it
    // was.
    if (state == XCB_ATOM_NONE || ours[0] == XCB_ATOM_NONE || ours[1] == XCB_ATOM_NONE) {
        return;
    }

    // Keep the states others (Qt among them) have set.
    std::vector<xcb_atom_t> atoms;
    XcbReply<xcb_get_property_reply_t> current(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    // A window that has no such property yet answers with another type and format, so the list
    // starts empty.
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
        const int count = xcb_get_property_value_length(current.get()) / 4;
        for (int i = 0; i < count; ++i) {
            // Dropping both atoms first keeps a repeated call from listing them twice.
            if (values[i] != ours[0] && values[i] != ours[1]) {
                atoms.push_back(values[i]);
            }
        }
    }
    if (skip) {
        atoms.insert(atoms.end(), std::begin(ours), std::end(ours));
    }
    if (atoms.empty()) {
        xcb_delete_property(connection, id, state);
    } else {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(atoms.size()), atoms.data());
    }
    // xcb queues requests on the client side; the flush sends the change now.
    xcb_flush(connection);
#else
    (void)window;
    (void)skip;
#endif
}

}  // namespace glimmora::dock
