#pragma once
// Activating a window with the X server time of the input that asked for it, so that window
// managers that prevent focus stealing accept the request.
#include <cstdint>
#include <optional>

#include <QString>

class QWindow;

namespace glimmora::dock {

// The X server time a startup-notification id carries ("<anything>_TIME<decimal time>"),
// if it carries one.
std::optional<std::uint32_t> startupIdTime(const QString& startupId);

// A current X server timestamp (from a property change on a window of our own), for a
// launch that came with no startup id; absent outside X11.
std::optional<std::uint32_t> currentX11ServerTime();

// Records time as the window's latest user interaction (_NET_WM_USER_TIME, on the window
// Qt keeps that property on) and asks the window manager to activate the window with it.
// False outside X11, where nothing is done.
bool requestX11Activation(QWindow& window, std::uint32_t time);

}  // namespace glimmora::dock
