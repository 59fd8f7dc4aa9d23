// Where the hint pop-ups go, for the panels and trays a desktop may have.
#include <gtest/gtest.h>

#include <QApplication>

#include "shell/menubar/HintPlacement.h"
#include "testsupport/TestApplication.h"

namespace glimmora {
namespace {

// Feeds hintTopLeft a hint size, an anchor, the screen and its available area, and checks the
// returned corner against sums worked out by hand.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

const QRect kScreen(0, 0, 1440, 900);

TEST(HintPlacementTest, HangsBelowAnIconOnATopPanel) {
    const QRect available(0, 24, 1440, 876);
    // The icon's centre is (1000 + 1021) / 2 = 1010 in whole pixels, and its lower edge 1 + 22 =
    // 23 plus a gap of 4 gives 27.
    EXPECT_EQ(hintTopLeft({119, 35}, {QRect(1000, 1, 22, 22), {}}, kScreen, available), QPoint(1010 - 59, 27));
}

TEST(HintPlacementTest, StandsAboveAnIconOnABottomPanel) {
    const QRect available(0, 0, 1440, 870);
    EXPECT_EQ(hintTopLeft({303, 35}, {QRect(500, 874, 24, 24), {}}, kScreen, available),
              QPoint(511 - 151, 874 - 35 - 4));
}

TEST(HintPlacementTest, StaysOnScreenNextToAnIconInTheCorner) {
    const QRect available(0, 24, 1440, 876);
    // Centring would put the right edge near 1597, past 1440, so the hint slides left until it
    // just fits.
    EXPECT_EQ(hintTopLeft({337, 35}, {QRect(1418, 1, 22, 22), {}}, kScreen, available).x(), 1440 - 337);
}

TEST(HintPlacementTest, WithoutAnythingGoesToThePanelCorner) {
    EXPECT_EQ(hintTopLeft({119, 35}, {}, kScreen, QRect(0, 30, 1440, 870)), QPoint(1440 - 119 - 4, 34));
    EXPECT_EQ(hintTopLeft({119, 35}, {}, kScreen, QRect(0, 0, 1440, 860)), QPoint(1440 - 119 - 4, 860 - 35 - 4));
}

}  // namespace
}  // namespace glimmora
