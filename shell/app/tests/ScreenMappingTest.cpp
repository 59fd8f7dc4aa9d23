/*
 * Checks mapWindowOntoScreen, which takes the window's centre as a fraction of its own screen and
 * returns the top-left corner that puts the centre at the same fraction of the main screen.
 */
#include "shell/app/ScreenMapping.h"

#include <gtest/gtest.h>

namespace glimmora {
namespace {

TEST(ScreenMappingTest, KeepsTheCentresRelativePositionOnTheMainScreen) {
    struct Case {
        const char* name;
        QRect window, windowScreen, mainScreen;
        QPoint expected;
    };
    // In the second row the centre (2880, 540) is halfway across its screen, so it lands on (960,
    // 540).
    const Case cases[] = {
        {"same screen: unchanged", {670, 360, 580, 360}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {670, 360}},
        {"centred on a secondary screen, shown on the first",
         {1920 + 670, 360, 580, 360}, {1920, 0, 1920, 1080}, {0, 0, 1920, 1080}, {670, 360}},
        {"quarter position onto a smaller screen", {190, 180, 580, 360}, {0, 0, 1920, 1440}, {1920, 0, 1280, 720},
         // centre (480, 360) is at (0.25, 0.25); on the main screen that is (2240, 180)
         {2240 - 290, 180 - 180}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapWindowOntoScreen(c.window, c.windowScreen, c.mainScreen), c.expected) << c.name;
    }
}

TEST(ScreenMappingTest, AnEmptyScreenLeavesTheWindowWhereItIs) {
    // An empty screen has no size to take a fraction of.
    EXPECT_EQ(mapWindowOntoScreen({10, 20, 580, 360}, {}, {0, 0, 1920, 1080}), QPoint(10, 20));
}

}  // namespace
}  // namespace glimmora
