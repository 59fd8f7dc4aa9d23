#pragma once
// The tray icon's picture for one moment: a ring that sweeps itself closed after launch and
// a dot inside it that grows, holds and shrinks while a new screenshot waits. Pure
// functions of the icon's state and the time, so the picture at any moment can be checked.
#include <chrono>
#include <optional>

#include <QImage>
#include <QRectF>
#include <QSize>

#include "platform/dispatch/Block.h"
#include "platform/tray/TrayIcon.h"

class QPainter;

namespace glimmora {

namespace statusicon {
using Clock = dispatch::Clock;
using Seconds = std::chrono::duration<double>;

// The logical box the icon is designed in; a tray slot of another size scales it.
constexpr double kWidth = 20;
constexpr double kHeight = 22;
constexpr double kRingRadius = 7;
constexpr double kRingLineWidth = 2;
constexpr double kDotRadius = 4;
constexpr double kSweepDegreesPerSecond = 400;
constexpr Seconds kGrowDuration{0.9};
constexpr Seconds kHoldDelay{58.2};
// The shrink starts this long after the grow began, and ends a grow duration later.
constexpr Seconds kShrinkStart = kGrowDuration + kHoldDelay;
constexpr Seconds kCycle = kShrinkStart + kGrowDuration;
constexpr std::chrono::milliseconds kRedrawInterval{50};
}  // namespace statusicon

// Where the dot animation is. The numbers are the ones the state has always been stored as.
enum class DotPhase { grow = 0, hold = 1, shrink = 2, idle = 3 };

struct StatusIconState {
    // Start of the ring's sweep; none: the ring is complete.
    std::optional<statusicon::Clock::time_point> sweepStart;
    // Reference time of the dot; none: no dot.
    std::optional<statusicon::Clock::time_point> growStart;
    DotPhase phase = DotPhase::idle;
    bool highlighted = false;
};

// What to draw: the ring's arc in degrees (counter-clockwise from three o'clock, 360 is the
// full ring) and the dot's radius (0: no dot), both in the logical box.
struct StatusIconFrame {
    double ringDegrees = 360;
    double dotRadius = 0;
    bool highlighted = false;
    bool operator==(const StatusIconFrame&) const = default;
};

StatusIconFrame statusIconFrame(const StatusIconState& state, statusicon::Clock::time_point now);

// Draws frame centred in rect, scaled so the logical box fits it.
void drawStatusIcon(QPainter& painter, const QRectF& rect, const StatusIconFrame& frame,
                    const tray::TrayPalette& palette);

// frame as an image of logicalSize at devicePixelRatio, on a transparent background.
QImage renderStatusIcon(const StatusIconFrame& frame, QSize logicalSize, double devicePixelRatio,
                        const tray::TrayPalette& palette);

}  // namespace glimmora
