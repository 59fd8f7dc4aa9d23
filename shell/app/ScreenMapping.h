#pragma once
// Moving the search window onto the screen the user is working on.
#include <QRect>

namespace glimmora {

// The window's new top-left corner: same size, its centre at the same relative position
// on mainScreen as it has on windowScreen. Rectangles in global coordinates.
QPoint mapWindowOntoScreen(const QRect& window, const QRect& windowScreen, const QRect& mainScreen);

}  // namespace glimmora
