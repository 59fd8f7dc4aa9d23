/*
 * Asks the X server for the current button state, and falls back to Qt's own record when the
 * platform is not X11 or the query yields no reply.
 */
#include "platform/qt/X11Pointer.h"

#include <cstdlib>
#include <memory>

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace glimmora::qt {

bool pointerButtonHeld() {
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 != nullptr && x11->connection() != nullptr) {
        xcb_connection_t* connection = x11->connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (screen != nullptr) {
            // This waits for the server's answer; xcb allocates the reply with malloc, so it is
            // released with free.
            const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
                xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr), &std::free);
            if (reply) {
                constexpr std::uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                                                  XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
                // The mask also carries modifier keys, so Shift alone makes it non-zero without a
                // button bit.
                return (reply->mask & buttons) != 0;
            }
        }
    }
#endif
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

}  // namespace glimmora::qt
