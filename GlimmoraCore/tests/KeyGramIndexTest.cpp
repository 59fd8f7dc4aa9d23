/*
 * Checks that the gram index narrows a substring search without losing a match. Keys are filed
 * under ids, then the ids returned for a needle are compared with what a plain search finds or
 * with a list worked out by hand. The answer may hold keys that lack the needle, so a caller still
 * has to test each candidate's text.
 */
#include "GlimmoraCore/detail/KeyGramIndex.h"

#include <gtest/gtest.h>

#include "GlimmoraCore/tests/RandomWords.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace glimmora::detail {
namespace {

using Ids = std::vector<std::uint32_t>;

using testsupport::randomWord;

TEST(KeyGramIndexTest, CandidatesIncludeEveryKeyContainingTheNeedle) {
    std::mt19937 random(7);
    std::vector<std::string> keys;
    KeyGramIndex grams;
    for (std::uint32_t id = 0; id < 2000; ++id) {
        keys.push_back(randomWord(random, 1, 10));
        grams.addKey(id, keys.back());
    }
    for (int q = 0; q < 500; ++q) {
        const std::string needle = randomWord(random, 2, 5);
        // Lengths count alphabet entries, not bytes: "ab" is two bytes and is skipped, while two
        // composed accents make four bytes and pass.
        if (!KeyGramIndex::canFilter(needle)) continue;
        const auto candidates = grams.candidates(needle);
        ASSERT_TRUE(std::is_sorted(candidates.begin(), candidates.end()));
        for (std::uint32_t id = 0; id < keys.size(); ++id) {
            // Only missing matches fail here; surplus candidates are allowed.
            if (keys[id].find(needle) != std::string::npos) {
                ASSERT_TRUE(std::binary_search(candidates.begin(), candidates.end(), id)) << keys[id] << " " << needle;
            }
        }
    }
}

TEST(KeyGramIndexTest, AKeyIsACandidateOnlyWhenItHoldsEveryGramOfTheNeedle) {
    KeyGramIndex grams;
    grams.addKey(0, "notebook");
    grams.addKey(1, "bookmark");
    grams.addKey(2, "boo");      // "boo" but not "ook"
    grams.addKey(3, "ebony");
    grams.addKey(4, "ookboo");   // both grams, not the needle: a candidate the caller rejects
    EXPECT_EQ(grams.candidates("book"), (Ids{0, 1, 4}));
    // A three-byte needle is a single gram, so "ebo" picks out just the keys that contain it.
    EXPECT_EQ(grams.candidates("ebo"), (Ids{0, 3}));
    EXPECT_TRUE(grams.candidates("xyz").empty());
}

TEST(KeyGramIndexTest, GramsAreBytesSoTheyNarrowNonAsciiText) {
    KeyGramIndex grams;
    grams.addKey(0, "caf\xC3\xA9");  // café
    grams.addKey(1, "cafe");
    EXPECT_EQ(grams.candidates("af\xC3\xA9"), (Ids{0}));
    EXPECT_EQ(grams.candidates("caf"), (Ids{0, 1}));
}

TEST(KeyGramIndexTest, OnlyNeedlesOfAWholeGramCanBeFilteredAndListsCostMemory) {
    EXPECT_FALSE(KeyGramIndex::canFilter(""));
    EXPECT_FALSE(KeyGramIndex::canFilter("ab"));
    EXPECT_TRUE(KeyGramIndex::canFilter("abc"));
    // The literal is split because a hex escape would otherwise take the "a" as another digit.
    EXPECT_TRUE(KeyGramIndex::canFilter("\xC3\xA9" "a"));  // three bytes, two characters

    KeyGramIndex grams;
    const std::size_t empty = grams.memoryBytes();
    for (std::uint32_t id = 0; id < 100; ++id) grams.addKey(id, "key number " + std::to_string(id));
    EXPECT_GT(grams.memoryBytes(), empty);
}

}  // namespace
}  // namespace glimmora::detail
