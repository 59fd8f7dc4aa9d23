/*
 * Plain arithmetic without state: one function picks the layout factors from the preference, the
 * item count and the view's size, the other compares two results exactly.
 */
#include "shell/app/GridLayoutFactors.h"

#include <algorithm>
#include <cmath>

namespace glimmora {

GridLayoutDecision gridLayoutFactors(long long columnPreference, std::size_t itemCount, double scrollWidth,
                                     double scrollHeight) {
    // A preference of 5 with 2 items gives 2; with no items the outer max still gives 1.
    const double n = std::max(1.0, std::min(static_cast<double>(columnPreference), static_cast<double>(itemCount)));
    GridLayoutDecision decision;
    decision.factors.column = n;
    if (n >= 3) {
        decision.factors.row = n;
        return decision;
    }
    // A view of 800 by 400 gives 2; 0 by 0 gives NaN, which the test below turns away.
    const double ratio = scrollWidth / scrollHeight;
    if (std::isfinite(ratio) && ratio > 0) {
        decision.factors.row = ratio;
    } else {
        decision.factors.row = n;
        decision.provisional = true;
    }
    return decision;
}

bool gridLayoutNeedsRebuild(const GridLayoutFactors& last, const GridLayoutFactors& next) {
    // != is true whenever either side is NaN, which is what we want.
    return last.column != next.column || last.row != next.row;
}

}  // namespace glimmora
