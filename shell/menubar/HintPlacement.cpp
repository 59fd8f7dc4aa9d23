#include "shell/menubar/HintPlacement.h"

#include <algorithm>

namespace glimmora {

namespace {
constexpr int kGap = 4;
// The size of the icon assumed around a pointer position.
constexpr QSize kIconBox(21, 23);  // odd, so the pointer is its centre
}  // namespace

QPoint hintTopLeft(QSize size, const HintAnchor& anchor, const QRect& screen, const QRect& available) {
    std::optional<QRect> icon = anchor.icon;
    if ((!icon || icon->isEmpty()) && anchor.lastActivation) {
        icon = QRect(*anchor.lastActivation - QPoint(kIconBox.width() / 2, kIconBox.height() / 2), kIconBox);
    }
    if (!icon || icon->isEmpty()) {
        const int x = available.right() + 1 - size.width() - kGap;
        // A bottom panel leaves room below the available area; otherwise the top.
        const bool bottomPanel = available.bottom() < screen.bottom() && available.top() == screen.top();
        const int y = bottomPanel ? available.bottom() + 1 - size.height() - kGap : available.top() + kGap;
        return {x, y};
    }
    const bool topPanel = icon->center().y() < screen.center().y();
    int x = icon->center().x() - size.width() / 2;
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    const int y = topPanel ? icon->bottom() + 1 + kGap : icon->top() - size.height() - kGap;
    return {x, y};
}

}  // namespace glimmora
