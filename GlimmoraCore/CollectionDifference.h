#pragma once
#include <vector>

namespace glimmora {

// The change from one list of items to the next: insertions in the order of the new list,
// removals in the order of the old list. An element present in both lists is unchanged and
// appears in neither.
template <class Item>
struct CollectionDifference {
    std::vector<Item> insertions;
    std::vector<Item> removals;

    bool empty() const { return insertions.empty() && removals.empty(); }
};

}  // namespace glimmora
