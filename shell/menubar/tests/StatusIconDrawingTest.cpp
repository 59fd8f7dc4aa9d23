// The icon's picture at chosen moments, and what it looks like in pixels.
#include <gtest/gtest.h>

#include <QApplication>

#include "shell/menubar/StatusIconDrawing.h"
#include "testsupport/TestApplication.h"

namespace glimmora {
namespace {

// Tests two separate steps, first from a state and a moment to a frame, then from a frame to
// pixels. statusIconFrame turns the sweep start, phase and grow start into ring degrees and a dot
// radius, and renderStatusIcon paints such a frame at a given size, pixel ratio and palette. The
// frames painted here are written out by hand, so the pixel tests don't depend on the timing.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

using statusicon::Clock;
using namespace std::chrono_literals;

const Clock::time_point t0 = Clock::time_point{} + 1000s;

Clock::time_point at(double seconds) {
    // The cast cuts to whole clock ticks, so a moment within a movement may be a tick off; those
    // checks use EXPECT_NEAR.
    return t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

TEST(StatusIconDrawingTest, RingSweepsClosedInNinetyHundredthsOfASecond) {
    StatusIconState state;
    state.sweepStart = t0;
    EXPECT_DOUBLE_EQ(statusIconFrame(state, at(0)).ringDegrees, 0);
    EXPECT_NEAR(statusIconFrame(state, at(0.45)).ringDegrees, 180, 1e-6);
    EXPECT_DOUBLE_EQ(statusIconFrame(state, at(0.9)).ringDegrees, 360);
    EXPECT_DOUBLE_EQ(statusIconFrame(state, at(5)).ringDegrees, 360);
    state.sweepStart.reset();
    EXPECT_DOUBLE_EQ(statusIconFrame(state, at(0)).ringDegrees, 360);
}

TEST(StatusIconDrawingTest, DotRadiusThroughTheMinute) {
    struct Case {
        DotPhase phase;
        double seconds;
        double radius;
    };
    // Seconds count from growStart in every phase, also while shrinking: that begins at 59.1 and
    // lasts 0.9 s, so at 59.55 half the radius of 4 is left. Late moments clamp, to 4 at 3 s of
    // grow and to 0 at 75 s of shrink.
    const Case cases[] = {
        {DotPhase::grow, 0, 0},       {DotPhase::grow, 0.45, 2},    {DotPhase::grow, 0.9, 4},
        {DotPhase::grow, 3, 4},       {DotPhase::hold, 30, 4},      {DotPhase::shrink, 59.1, 4},
        {DotPhase::shrink, 59.55, 2}, {DotPhase::shrink, 60, 0},    {DotPhase::shrink, 75, 0},
        {DotPhase::idle, 30, 0},
    };
    for (const Case& c : cases) {
        StatusIconState state;
        state.phase = c.phase;
        state.growStart = t0;
        EXPECT_NEAR(statusIconFrame(state, at(c.seconds)).dotRadius, c.radius, 1e-6)
            << static_cast<int>(c.phase) << " at " << c.seconds;
    }
}

int alphaAt(const QImage& image, QPointF logical) {
    const double r = image.devicePixelRatio();
    // pixel() wants device pixels, so logical (17, 11) reads (34, 22) at ratio 2.
    return qAlpha(image.pixel(static_cast<int>(logical.x() * r), static_cast<int>(logical.y() * r)));
}

TEST(StatusIconDrawingTest, FullRingWithoutDotLeavesTheMiddleClear) {
    for (double ratio : {1.0, 2.0}) {
        const QImage image = renderStatusIcon({360, 0, false}, QSize(20, 22), ratio, tray::TrayPalette{});
        EXPECT_EQ(image.size(), QSize(20, 22) * ratio);
        EXPECT_EQ(alphaAt(image, {10, 11}), 0) << ratio;
        EXPECT_GT(alphaAt(image, {17, 11}), 200) << ratio;  // three o'clock on the ring
        EXPECT_GT(alphaAt(image, {10, 4}), 200) << ratio;   // twelve o'clock
        EXPECT_GT(alphaAt(image, {10, 18}), 200) << ratio;  // six o'clock
    }
}

TEST(StatusIconDrawingTest, PartialRingRunsCounterClockwiseFromThreeOClock) {
    const QImage image = renderStatusIcon({100, 0, false}, QSize(20, 22), 1.0, tray::TrayPalette{});
    // The arc ends at 100 degrees, just past twelve o'clock at 90 and short of nine o'clock at 180
    // and six at 270.
    EXPECT_GT(alphaAt(image, {10, 4}), 200);   // twelve o'clock is reached after 90 degrees
    EXPECT_EQ(alphaAt(image, {10, 18}), 0);    // six o'clock is not
    EXPECT_EQ(alphaAt(image, {3, 11}), 0);     // nor nine o'clock
}

TEST(StatusIconDrawingTest, DotFillsTheMiddleInTheHighlightedColourWhenPressed) {
    tray::TrayPalette palette;
    palette.outline.reset();
    const QImage plain = renderStatusIcon({360, 4, false}, QSize(20, 22), 1.0, palette);
    const QImage pressed = renderStatusIcon({360, 4, true}, QSize(20, 22), 1.0, palette);
    // A QColor built from a pixel value ignores its alpha, so colours alone are compared.
    EXPECT_EQ(QColor(plain.pixel(10, 11)).rgb() | 0xff000000, palette.foreground.rgb());
    EXPECT_EQ(QColor(pressed.pixel(10, 11)).rgb() | 0xff000000, palette.highlighted.rgb());
}

TEST(StatusIconDrawingTest, OutlineKeepsTheGlyphReadableOnALightPanel) {
    // Around the light ring lies a dark edge.
    const QImage image = renderStatusIcon({360, 0, false}, QSize(40, 44), 1.0, tray::TrayPalette{});
    // Scaled by two: the ring sits 14 from the centre, 4 wide, with the outline outside it.
    const QColor edge = QColor::fromRgba(image.pixel(20 + 16, 22));
    // Pixel 36 begins 16 from the centre at 20, just where the ring ends: 14 plus half its width
    // of 4.
    EXPECT_GT(edge.alpha(), 100);
    EXPECT_LT(edge.lightness(), 100);
}

}  // namespace
}  // namespace glimmora
