#pragma once
// The pointer's buttons as the X server sees them, for the times Qt does not (while the
// window manager holds the pointer to move or resize one of our windows).

namespace glimmora::qt {

// Whether any pointer button is held. Outside X11: what Qt last saw.
bool pointerButtonHeld();

}  // namespace glimmora::qt
