/*
 * Checks the conversion between an index speed and its text in both directions, and how many
 * operations a speed allows for a given processor count. Text is matched exactly, so a different
 * case, a surrounding space or a trailing newline gives no speed at all.
 */
#include "GlimmoraCore/IndexSpeed.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace glimmora {
namespace {

TEST(IndexSpeedTest, RawValuesRoundTrip) {
    for (auto speed : {IndexSpeed::standard, IndexSpeed::fast}) {
        EXPECT_EQ(indexSpeedFromRawValue(rawValue(speed)), speed);
    }
    EXPECT_EQ(rawValue(IndexSpeed::standard), "standard");
    EXPECT_EQ(rawValue(IndexSpeed::fast), "fast");
}

TEST(IndexSpeedTest, OnlyTheExactRawValuesAreAccepted) {
    for (const std::string raw : {"Fast", "", "FAST", "Standard", " fast", "fast ", "standard\n", "slow"}) {
        EXPECT_EQ(indexSpeedFromRawValue(raw), std::nullopt) << "'" << raw << "'";
    }
}

TEST(IndexSpeedTest, OperationCountPerSpeedAndProcessors) {
    struct Case {
        IndexSpeed speed;
        int processors;
        int expected;
    };
    // The standard rows leave two processors free but never fall below 1: 3 gives 1, 4 gives 2 and
    // 8 gives 6. The fast rows use them all, with the same floor for 0 and -3.
    const Case cases[] = {
        {IndexSpeed::standard, 1, 1}, {IndexSpeed::standard, 2, 1}, {IndexSpeed::standard, 3, 1},
        {IndexSpeed::standard, 4, 2}, {IndexSpeed::standard, 8, 6}, {IndexSpeed::fast, 1, 1},
        {IndexSpeed::fast, 2, 2},     {IndexSpeed::fast, 8, 8},
        // The standard library reports 0 processors when it cannot tell.
        {IndexSpeed::standard, 0, 1}, {IndexSpeed::fast, 0, 1},   {IndexSpeed::fast, -3, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(operationCount(c.speed, c.processors), c.expected)
            << rawValue(c.speed) << " with " << c.processors << " processors";
    }
}

}  // namespace
}  // namespace glimmora
