#pragma once
// Where a hint pop-up goes: hanging below the tray icon on a top panel and above it on a
// bottom one; without the icon's geometry at the pointer of the icon's last activation;
// without either in the corner of the screen where its panel is.
#include <optional>

#include <QPoint>
#include <QRect>
#include <QSize>

namespace glimmora {

struct HintAnchor {
    std::optional<QRect> icon;
    std::optional<QPoint> lastActivation;
};

// The top-left corner for a pop-up of size, on the screen with the given full and
// available (panels left out) geometry.
QPoint hintTopLeft(QSize size, const HintAnchor& anchor, const QRect& screen, const QRect& available);

}  // namespace glimmora
