#include "shell/app/ScreenMapping.h"

#include <cmath>

namespace glimmora {

QPoint mapWindowOntoScreen(const QRect& window, const QRect& windowScreen, const QRect& mainScreen) {
    if (windowScreen.width() <= 0 || windowScreen.height() <= 0) return window.topLeft();
    // Qt's integer rectangles put the right edge one pixel short; work with the exact extent.
    const double midX = window.x() + window.width() * 0.5;
    const double midY = window.y() + window.height() * 0.5;
    const double fx = (midX - windowScreen.x()) / windowScreen.width();
    const double fy = (midY - windowScreen.y()) / windowScreen.height();
    const double x = fx * mainScreen.width() + mainScreen.x() - window.width() * 0.5;
    const double y = fy * mainScreen.height() + mainScreen.y() - window.height() * 0.5;
    return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

}  // namespace glimmora
