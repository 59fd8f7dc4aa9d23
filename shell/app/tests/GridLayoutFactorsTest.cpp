/*
 * Checks the two pure functions behind the grid: one turns the column preference, item count and
 * view size into column and row factors, the other decides whether new factors call for a new
 * layout.
 */
#include "shell/app/GridLayoutFactors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace glimmora {
namespace {

// Columns are held between one and the item count, so 2 items at a preference of 4 give 2. From
// three columns on the row factor equals the column factor; below that it is width over height, as
// in 580 / 290 = 2. Without a usable size it falls back to the column factor and is marked
// provisional.
TEST(GridLayoutFactorsTest, ColumnsAndRowsFollowPreferenceItemsAndScrollView) {
    struct Case {
        const char* name;
        long long columns;
        std::size_t items;
        double width, height;
        double c, r;
        bool provisional;
    };
    const Case cases[] = {
        {"10 items, 3 columns: square", 3, 10, 580, 300, 3, 3, false},
        {"10 items, 5 columns", 5, 10, 580, 300, 5, 5, false},
        {"2 items, 4 columns: one row filling the view", 4, 2, 600, 300, 2, 2, false},
        {"10 items, 2 columns: rows as high as the view", 2, 10, 580, 290, 2, 2, false},
        {"1 column", 1, 10, 500, 250, 1, 2, false},
        {"no items", 3, 0, 400, 200, 1, 2, false},
        {"negative preference", -4, 10, 300, 300, 1, 1, false},
        {"never laid out", 2, 10, 0, 0, 2, 2, true},
        {"no height", 1, 5, 300, 0, 1, 1, true},
    };
    for (const Case& c : cases) {
        const GridLayoutDecision d = gridLayoutFactors(c.columns, c.items, c.width, c.height);
        EXPECT_EQ(d.factors.column, c.c) << c.name;
        EXPECT_EQ(d.factors.row, c.r) << c.name;
        EXPECT_EQ(d.provisional, c.provisional) << c.name;
    }
}

TEST(GridLayoutFactorsTest, RebuildsOnlyWhenAFactorChanges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(gridLayoutNeedsRebuild({0, 0}, {3, 3}));
    EXPECT_FALSE(gridLayoutNeedsRebuild({3, 3}, {3, 3}));
    EXPECT_TRUE(gridLayoutNeedsRebuild({3, 3}, {5, 5}));
    EXPECT_TRUE(gridLayoutNeedsRebuild({2, 2}, {2, 1.5}));
    // NaN is unequal even to itself, so a row factor of NaN forces a rebuild although both sides
    // look the same.
    EXPECT_TRUE(gridLayoutNeedsRebuild({2, nan}, {2, nan}));
}

}  // namespace
}  // namespace glimmora
