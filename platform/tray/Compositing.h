#pragma once
// Whether a compositing manager runs, so windows can be translucent and fade.
namespace glimmora::tray {

// On X11: the compositing-manager selection of the screen has an owner. Elsewhere true.
bool compositorRuns();

}  // namespace glimmora::tray
