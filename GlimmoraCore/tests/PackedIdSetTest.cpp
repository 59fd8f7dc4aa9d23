#include "GlimmoraCore/detail/PackedIdSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "GlimmoraCore/detail/IndexStorage.h"

namespace glimmora::detail {
namespace {

using Ids = std::vector<std::uint32_t>;

TEST(PackedIdSetTest, IdsComeBackAcrossEveryLengthOfGap) {
    // Gaps on both sides of each byte-length step, the first id counted from zero, and the
    // largest id.
    const std::vector<Ids> cases = {
        {},
        {0},
        {127},
        {128},
        {0, 127, 255, 256},
        {16383, 16384, 32768},
        {(1u << 21) - 1, (1u << 21), (1u << 22) + (1u << 21)},
        {(1u << 28) - 1, (1u << 28), 0xfffffffeu, 0xffffffffu},
        {0xffffffffu},
        {0, 0xffffffffu},
    };
    for (const Ids& ids : cases) {
        const PackedIdSet set(ids);
        EXPECT_EQ(set.ids(), ids);
        EXPECT_EQ(set.empty(), ids.empty());
    }
}

TEST(PackedIdSetTest, RandomSetsComeBackAndCloseIdsTakeAByteEach) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        Ids ids;
        std::uint32_t id = random() % 1000;
        const std::uint32_t spread = 1u << (random() % 31);
        for (int i = 0, n = static_cast<int>(random() % 300); i < n; ++i) {
            ids.push_back(id);
            const std::uint32_t gap = 1 + random() % spread;
            if (id > 0xffffffffu - gap) break;
            id += gap;
        }
        ASSERT_EQ(PackedIdSet(ids).ids(), ids);
    }
    Ids close;
    for (std::uint32_t i = 0; i < 500; ++i) close.push_back(1000 + 3 * i);
    EXPECT_EQ(PackedIdSet(close).memoryBytes(), 2u + 499u);
}

// The record of an item's keys is packed; removal must still take every listing, however
// the item was filed.
TEST(IndexStorageTest, RemovalTakesEveryListingOfAnItemFiledSeveralTimes) {
    IndexStorage storage;
    std::vector<IndexStorage::KeyId> keys;
    for (int k = 0; k < 400; ++k) keys.push_back(storage.keyFor("word" + std::to_string(k)));
    storage.fileWords(0, {keys[0], keys[5], keys[399]});
    storage.fileWords(1, {keys[399], keys[3], keys[3], keys[200]});  // unsorted, a key twice
    storage.fileWords(1, {keys[0], keys[200], keys[398]});
    storage.fileWord(1, keys[7]);
    storage.fileWords(2, {keys[3], keys[200]});
    ASSERT_EQ(storage.statistics().wordPostings, 3u + 4u + 3u + 1u + 2u);

    storage.removeItem(1);
    EXPECT_EQ(storage.statistics().wordPostings, 3u + 2u);
    const auto hits = [&](int k) { return storage.exactHits(storage.keyText(keys[static_cast<std::size_t>(k)])); };
    EXPECT_EQ(hits(0), (std::vector<IndexStorage::ItemId>{0}));
    EXPECT_EQ(hits(3), (std::vector<IndexStorage::ItemId>{2}));
    EXPECT_EQ(hits(200), (std::vector<IndexStorage::ItemId>{2}));
    EXPECT_EQ(hits(399), (std::vector<IndexStorage::ItemId>{0}));
    EXPECT_TRUE(hits(7).empty());
    EXPECT_TRUE(hits(398).empty());

    // Filed again after its removal, it is listed afresh and can be removed again.
    storage.fileWords(1, {keys[5]});
    EXPECT_EQ(hits(5), (std::vector<IndexStorage::ItemId>{0, 1}));
    storage.removeItem(1);
    EXPECT_EQ(hits(5), (std::vector<IndexStorage::ItemId>{0}));
    EXPECT_EQ(storage.statistics().wordPostings, 3u + 2u);
}

}  // namespace
}  // namespace glimmora::detail
