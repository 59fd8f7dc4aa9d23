#pragma once
// The factors of the results grid's layout: c cells to a row, each row 1/r of the grid's
// width high.
#include <cstddef>

namespace glimmora {

struct GridLayoutFactors {
    double column = 0;
    double row = 0;
};

// columnPreference cells to a row, but never more than there are items and at least one.
// With three or more to a row the cells are square; with one or two, one row fills the
// scroll view (r = width / height). A scroll view that was never laid out gives no usable
// ratio; such a row factor is taken as square (r = c) and marked provisional.
struct GridLayoutDecision {
    GridLayoutFactors factors;
    // The row factor came from the fallback and must not be remembered as the layout in use.
    bool provisional = false;
};

GridLayoutDecision gridLayoutFactors(long long columnPreference, std::size_t itemCount, double scrollWidth,
                                     double scrollHeight);

// Whether a layout built with `last` must be replaced for `next`. A factor that is not a
// number always counts as changed.
bool gridLayoutNeedsRebuild(const GridLayoutFactors& last, const GridLayoutFactors& next);

}  // namespace glimmora
