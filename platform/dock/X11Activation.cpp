/*
 * Obtains X server timestamps and uses them to ask the window manager for activation. A time comes
 * either from the text of a startup id or from a round trip to the server, and
 * requestX11Activation writes it to the window before sending it in the request. Without xcb
 * support at build time, or on another Qt platform at run time, the server functions report
 * failure so that callers can take another route.
 */
#include "platform/dock/X11Activation.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>
#include <QWindow>
#include <qguiapplication_platform.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include "platform/dock/XcbSupport.h"
#endif

namespace glimmora::dock {

std::optional<std::uint32_t> startupIdTime(const QString& startupId) {
    // The last marker counts, so an earlier "_TIME" in the free text does no harm. For
    // "host_TIME4500" it is found at 4, and the digits start 5 characters later, at 9.
    const qsizetype at = startupId.lastIndexOf(QLatin1String("_TIME"));
    if (at < 0) return std::nullopt;
    bool ok = false;
    const qulonglong time = startupId.mid(at + 5).toULongLong(&ok);
    // Rejects missing digits, trailing text, zero and values beyond 32 bits: 4294967295 is
    // accepted, 4294967296 is not.
    if (!ok || time == 0 || time > 0xffffffffULL) return std::nullopt;
    return static_cast<std::uint32_t>(time);
}

#if QT_CONFIG(xcb)
namespace {

template <typename T>
using XcbReply = xcb::Reply<T>;

// The connection belongs to Qt, so callers must not disconnect it. Null means the application is
// not running on X11.
xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) { return xcb::internAtom(connection, name); }

xcb_window_t rootOf(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

}  // namespace

std::optional<std::uint32_t> currentX11ServerTime() {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) return std::nullopt;
    // A window of our own that nobody else watches: the property change's notification
    // carries the server's time. It goes through a second connection so that Qt's event
    // queue never sees it.
    xcb_connection_t* own = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, and that object has to be released with
    // xcb_disconnect too.
    if (xcb_connection_has_error(own)) {
        xcb_disconnect(own);
        return std::nullopt;
    }
    const xcb_window_t window = xcb_generate_id(own);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(own, XCB_COPY_FROM_PARENT, window, rootOf(own), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    // Appending zero bytes leaves the property's content as it is but still makes the server send
    // a notification.
    xcb_change_property(own, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    // The requests would otherwise stay in the client's buffer and the wait below would never end.
    xcb_flush(own);
    std::optional<std::uint32_t> time;
    while (!time) {
        XcbReply<xcb_generic_event_t> event(xcb_wait_for_event(own));
        // A null event means the connection broke; the result then stays empty.
        if (!event) break;
        // The top bit marks events sent by other clients, so it is masked off: 156 & 0x7f gives
        // 28, the code of a property notification.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            time = reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
        }
    }
    xcb_destroy_window(own, window);
    xcb_disconnect(own);
    return time;
}

bool requestX11Activation(QWindow& window, std::uint32_t time) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) return false;
    const auto id = static_cast<xcb_window_t>(window.winId());

    // Qt may keep the user time on a separate window named by _NET_WM_USER_TIME_WINDOW.
    xcb_window_t timeWindow = id;
    const xcb_atom_t timeWindowAtom = atom(connection, "_NET_WM_USER_TIME_WINDOW");
    if (timeWindowAtom != XCB_ATOM_NONE) {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, timeWindowAtom, XCB_ATOM_WINDOW, 0, 1), nullptr));
        // Exactly one 32-bit value is accepted as a window id; otherwise the time goes on the
        // window itself.
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4) {
            timeWindow = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        }
    }
    const xcb_atom_t userTime = atom(connection, "_NET_WM_USER_TIME");
    if (userTime != XCB_ATOM_NONE) {
        // Sent ahead of the activation message on the same connection, so the server has the new
        // time first.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, timeWindow, userTime, XCB_ATOM_CARDINAL, 32, 1, &time);
    }

    const xcb_atom_t active = atom(connection, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = active;
    message.data.data32[0] = 1;  // a request from an application
    message.data.data32[1] = time;
    const QWindow* focus = QGuiApplication::focusWindow();
    // Names our currently focused window, if there is one, as the requester's active window.
    message.data.data32[2] = focus != nullptr ? static_cast<std::uint32_t>(focus->winId()) : XCB_NONE;
    // Goes to the root window with the substructure masks because that is where window managers
    // listen for such requests.
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // True means the request was sent, not that the window manager granted it.
    return true;
}

#else

std::optional<std::uint32_t> currentX11ServerTime() { return std::nullopt; }

bool requestX11Activation(QWindow&, std::uint32_t) { return false; }

#endif

}  // namespace glimmora::dock
