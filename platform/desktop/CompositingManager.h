#pragma once

namespace glimmora::desktop {

// Whether a compositing manager runs on the default screen (X11: an owner of the
// _NET_WM_CM_S<n> selection; a Wayland session is its own compositor). False where that
// cannot be told. Needs the QGuiApplication; main thread only.
bool compositingManagerRunning();

}  // namespace glimmora::desktop
