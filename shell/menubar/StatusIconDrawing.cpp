/*
 * Computes the icon's picture in two steps: state and time become a small frame of ring angle and
 * dot radius, and the frame is then painted with the palette's colours. Painting works in the
 * logical box with its origin at the centre, so one set of sizes serves every slot and pixel
 * ratio. The image variant prepares a transparent canvas and uses the same painting code.
 */
#include "shell/menubar/StatusIconDrawing.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace glimmora {

using namespace statusicon;

namespace {

double secondsBetween(Clock::time_point from, Clock::time_point to) { return Seconds(to - from).count(); }

}  // namespace

// Without a sweep start the ring keeps its default of 360 degrees. During a sweep, 0.45 s gives
// 400 * 0.45 = 180 degrees, and the clamp holds the ring at 360 from 0.9 s on.
StatusIconFrame statusIconFrame(const StatusIconState& state, Clock::time_point now) {
    StatusIconFrame frame;
    frame.highlighted = state.highlighted;
    if (state.sweepStart) {
        frame.ringDegrees = std::clamp(kSweepDegreesPerSecond * secondsBetween(*state.sweepStart, now), 0.0, 360.0);
    }
    if (state.phase != DotPhase::idle && state.growStart) {
        // Elapsed time counts from the grow's start in each phase. The dot has radius 2 at 0.45 s
        // while growing, and again at 59.55 s, halfway through a shrink that starts at 59.1 s. The
        // clamp covers frames drawn after a phase's end but before its step has run.
        const double elapsed = secondsBetween(*state.growStart, now);
        double radius = kDotRadius;
        if (state.phase == DotPhase::grow) radius = kDotRadius * elapsed / kGrowDuration.count();
        if (state.phase == DotPhase::shrink) {
            radius = kDotRadius - kDotRadius * (elapsed - kShrinkStart.count()) / kGrowDuration.count();
        }
        frame.dotRadius = std::clamp(radius, 0.0, kDotRadius);
    }
    return frame;
}

void drawStatusIcon(QPainter& painter, const QRectF& rect, const StatusIconFrame& frame,
                    const tray::TrayPalette& palette) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    // The smaller ratio keeps the shape undistorted: a 40 by 22 slot gives min(2, 1) = 1, with the
    // spare width split between both sides.
    const double scale = std::min(rect.width() / kWidth, rect.height() / kHeight);
    const QPointF centre = rect.center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    painter.scale(scale, scale);

    QPainterPath ring;
    if (frame.ringDegrees > 0) {
        const QRectF box(-kRingRadius, -kRingRadius, 2 * kRingRadius, 2 * kRingRadius);
        if (frame.ringDegrees >= 360) {
            ring.addEllipse(box);
        } else {
            // Without this move, arcTo would add a straight line from the path's origin, the
            // ring's centre, to the start of the arc.
            ring.arcMoveTo(box, 0);
            ring.arcTo(box, 0, frame.ringDegrees);  // positive angles run counter-clockwise
        }
    }
    const QColor colour = frame.highlighted ? palette.highlighted : palette.foreground;
    auto paint = [&](const QColor& c, double widen) {
        // The pen is centred on the ring, so widening by 0.75 on each side takes it from 2 to 3.5,
        // while the dot's radius grows by 0.75 once.
        QPen pen(c, kRingLineWidth + 2 * widen);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ring);
        if (frame.dotRadius > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(c);
            const double r = frame.dotRadius + widen;
            painter.drawEllipse(QPointF(0, 0), r, r);
        }
    };
    // Goes first, so that the icon's own colour covers all but the rim.
    if (palette.outline) paint(*palette.outline, 0.75);
    paint(colour, 0);
    painter.restore();
}

QImage renderStatusIcon(const StatusIconFrame& frame, QSize logicalSize, double devicePixelRatio,
                        const tray::TrayPalette& palette) {
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QImage image(logicalSize * ratio, QImage::Format_ARGB32_Premultiplied);
    // Lets the painter work in logical units: a 22 by 22 icon at ratio 2 has 44 by 44 pixels but
    // is still drawn into a 22 by 22 rectangle.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawStatusIcon(painter, QRectF(QPointF(0, 0), QSizeF(logicalSize)), frame, palette);
    return image;
}

}  // namespace glimmora
