/*
 * Drives the compressed id list through adds and removals and compares it with a plain sorted
 * vector, then pins down a few short sequences by hand. The list keeps repeated ids, returns them
 * in ascending order, and reports from removeAll how many copies went. The random test checks the
 * size after each step and the full contents at intervals.
 */
#include "GlimmoraCore/detail/PostingList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace glimmora::detail {
namespace {

using Ids = std::vector<std::uint32_t>;

// The list against a sorted vector doing the same, over mostly growing ids (as items come)
// with ids slipped in before the last, repeated ids, and removals anywhere, including at
// the skip points and the ends.
TEST(PostingListTest, AgreesWithASortedVectorThroughAddsAndRemovals) {
    std::mt19937 random(5);
    // A spread of 1 adds zero each time, so next stays 0 and the list holds nothing but repeats.
    // At 3000000 the sum can wrap past 32 bits, after which new ids land before older ones.
    for (const std::uint32_t spread : {1u, 3u, 200u, 20000u, 3000000u}) {
        PostingList list;
        Ids model;
        std::uint32_t next = 0;
        for (int step = 0; step < 6000; ++step) {
            const unsigned kind = random() % 10;
            if (kind < 6 || model.empty()) {
                next += random() % spread;
                list.add(next);
                model.insert(std::upper_bound(model.begin(), model.end(), next), next);
            } else if (kind < 7) {
                const std::uint32_t id = model[random() % model.size()];  // repeated
                list.add(id);
                model.insert(std::upper_bound(model.begin(), model.end(), id), id);
            } else if (kind < 8) {
                const std::uint32_t id = static_cast<std::uint32_t>(random() % (next + 1));  // anywhere before
                list.add(id);
                model.insert(std::upper_bound(model.begin(), model.end(), id), id);
            } else {
                // One removal in four draws from 0 to next + 1, so ids that were never added must
                // report a count of 0.
                const bool held = random() % 4 != 0;
                const std::uint32_t id = held ? model[random() % model.size()]
                                              : static_cast<std::uint32_t>(random() % (next + 2));
                const auto [first, last] = std::equal_range(model.begin(), model.end(), id);
                const auto count = static_cast<std::size_t>(last - first);
                model.erase(first, last);
                ASSERT_EQ(list.removeAll(id), count) << "spread " << spread << " step " << step;
            }
            ASSERT_EQ(list.size(), model.size());
            if (step % 97 == 0) {
                ASSERT_EQ(list.ids(), model) << "spread " << spread << " step " << step;
            }
        }
        ASSERT_EQ(list.ids(), model);
        // Emptied, it starts afresh.
        for (std::uint32_t id : Ids(model)) list.removeAll(id);
        // The loop walks repeats too: the first turn removes all copies, later turns none.
        EXPECT_TRUE(list.empty());
        list.add(7);
        list.add(3);
        EXPECT_EQ(list.ids(), (Ids{3, 7}));
    }
}

TEST(PostingListTest, RemovingTheLastIdsLetsSmallerOnesBeAppended) {
    PostingList list;
    for (std::uint32_t id : {0u, 5u, 5u, 130u, 20000u, 20000u}) list.add(id);
    EXPECT_EQ(list.removeAll(20000), 2u);
    // 200 is below the removed 20000 but above 130, now the last id, so the end must have moved
    // back for it to be appended properly.
    list.add(200);
    list.add(0xffffffffu);
    EXPECT_EQ(list.removeAll(6), 0u);
    EXPECT_EQ(list.removeAll(0), 1u);
    EXPECT_EQ(list.ids(), (Ids{5, 5, 130, 200, 0xffffffffu}));

    PostingList moved(std::move(list));
    EXPECT_EQ(moved.ids(), (Ids{5, 5, 130, 200, 0xffffffffu}));
    EXPECT_TRUE(list.empty());  // NOLINT: a moved-from list is empty
}

TEST(PostingListTest, CloseIdsTakeAByteEach) {
    PostingList list;
    for (std::uint32_t id = 0; id < 100000; id += 60) list.add(id);
    // The 1667 ids lie 60 apart; the bound is 3334 bytes, half of what plain 32-bit ids would
    // need.
    EXPECT_LT(list.memoryBytes(), 2 * list.size());
}

}  // namespace
}  // namespace glimmora::detail
