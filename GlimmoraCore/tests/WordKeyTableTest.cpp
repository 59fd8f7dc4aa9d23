/*
 * Checks the table that gives each distinct key a numeric id and can turn the id back into text.
 * Ids start at 0 and follow the order of first insertion, and inserting a held key returns its old
 * id. Lookups match whole keys by their bytes, singly or in a batch.
 */
#include "GlimmoraCore/detail/WordKeyTable.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace glimmora::detail {
namespace {

using KeyId = WordKeyTable::KeyId;

TEST(WordKeyTableTest, IdsCountUpInArrivalOrderAndAKeyIsStoredOnce) {
    WordKeyTable table;
    EXPECT_EQ(table.size(), 0u);
    EXPECT_FALSE(table.find("cat"));

    bool added = false;
    EXPECT_EQ(table.insert("cat", added), 0u);
    EXPECT_TRUE(added);
    EXPECT_EQ(table.insert("caf\xC3\xA9", added), 1u);
    EXPECT_TRUE(added);
    EXPECT_EQ(table.insert("cat", added), 0u);
    // The flag was true from the insert before, so insert has to clear it for a known key, not
    // just set it for a new one.
    EXPECT_FALSE(added);

    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.find("cat"), KeyId{0});
    EXPECT_EQ(table.find("caf\xC3\xA9"), KeyId{1});
    EXPECT_FALSE(table.find("ca"));    // a prefix is another key
    EXPECT_FALSE(table.find("cats"));
    EXPECT_EQ(table.text(0), "cat");
    EXPECT_EQ(table.text(1), "caf\xC3\xA9");
}

TEST(WordKeyTableTest, EveryKeyIsFoundAndIntactAfterTheTableGrows) {
    WordKeyTable table;
    const std::size_t emptyBytes = table.memoryBytes();
    constexpr KeyId count = 20000;
    bool added = false;
    for (KeyId k = 0; k < count; ++k) ASSERT_EQ(table.insert("word" + std::to_string(k), added), k);
    EXPECT_EQ(table.size(), count);
    // A second pass, after all inserts, shows that growth kept early keys and their ids.
    for (KeyId k = 0; k < count; ++k) {
        const std::string text = "word" + std::to_string(k);
        ASSERT_EQ(table.find(text), k) << text;
        ASSERT_EQ(table.text(k), text);
    }
    EXPECT_GT(table.memoryBytes(), emptyBytes);
}

TEST(WordKeyTableTest, FindAllSplitsTextsIntoHeldIdsAndMissingTextsInOrder) {
    WordKeyTable table;
    bool added = false;
    for (const char* word : {"alpha", "beta", "gamma"}) table.insert(word, added);
    const std::vector<std::string_view> texts = {"gamma", "delta", "alpha", "", "beta", "alphabet"};
    std::vector<KeyId> found;
    std::vector<std::string_view> missing;
    table.findAll(texts, found, missing);
    // Ids follow the order of the texts asked for, not of insertion: "gamma" is 2, "alpha" 0,
    // "beta" 1.
    EXPECT_EQ(found, (std::vector<KeyId>{2, 0, 1}));
    EXPECT_EQ(missing, (std::vector<std::string_view>{"delta", "", "alphabet"}));
}

}  // namespace
}  // namespace glimmora::detail
