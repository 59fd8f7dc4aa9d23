/*
 * Pins two notions of sameness for a screenshot value. The cache key joins the path to the
 * modification time cut down to a whole second, while equality and hashing work on the path and
 * the uncut time. Both tests build their times through one UTC helper, so the expected texts don't
 * depend on the machine's time zone.
 */
#include "library/NewScreenShot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <unordered_set>

namespace glimmora {
namespace {

using namespace std::chrono;

// The fraction is added to a count from 1970, so it moves the time later even before that year:
// 1969-12-31 23:59:59 plus 500 ms is -0.5 s.
FileTime utc(int y, unsigned mo, unsigned d, int h, int mi, int s, nanoseconds frac = nanoseconds(0)) {
    return FileTime(duration_cast<FileTime::duration>(sys_days(year(y) / mo / d).time_since_epoch() + hours(h) +
                                                      minutes(mi) + seconds(s) + frac));
}

TEST(NewScreenShot, CacheKeyIsThePathAndTheWholeSecondInUtc) {
    struct Case {
        FileTime modified;
        const char* suffix;
    };
    const Case cases[] = {
        {utc(2020, 1, 2, 3, 4, 5, milliseconds(750)), "2020-01-02 03:04:05 +0000"},
        {utc(2020, 1, 2, 3, 4, 5, milliseconds(999)), "2020-01-02 03:04:05 +0000"},
        {utc(1999, 12, 31, 23, 59, 59), "1999-12-31 23:59:59 +0000"},
        // Before 1970 the fraction is still dropped towards the earlier second.
        {utc(1969, 12, 31, 23, 59, 59, milliseconds(500)), "1969-12-31 23:59:59 +0000"},
        {utc(1970, 1, 1, 0, 0, 0), "1970-01-01 00:00:00 +0000"},
    };
    for (const auto& c : cases) {
        const NewScreenShot shot("/home/a/Desktop/s.png", c.modified, c.modified, 10);
        EXPECT_EQ(shot.cacheKey(), std::string("/home/a/Desktop/s.png") + c.suffix);
    }
}

TEST(NewScreenShot, IdentityIsPathAndModificationDateAtFullPrecision) {
    const FileTime t = utc(2021, 6, 1, 12, 0, 0, milliseconds(100));
    const NewScreenShot a("/s/a.png", t, t, 10);
    const NewScreenShot sameButSize("/s/a.png", t - hours(1), t, 99);
    // At .300 of the same second as a's .100, so it is unequal to a yet shares its key.
    const NewScreenShot sameSecondLater("/s/a.png", t, t + milliseconds(200), 10);
    const NewScreenShot otherPath("/s/b.png", t, t, 10);

    EXPECT_EQ(a, sameButSize);
    EXPECT_EQ(std::hash<NewScreenShot>{}(a), std::hash<NewScreenShot>{}(sameButSize));
    EXPECT_NE(a, sameSecondLater);
    EXPECT_EQ(a.cacheKey(), sameSecondLater.cacheKey());  // saved within one second: one key
    EXPECT_NE(a, otherPath);
    EXPECT_EQ(a.fileName(), "a.png");

    // sameButSize collapses into a, leaving three of the four.
    std::unordered_set<NewScreenShot> set{a, sameButSize, sameSecondLater, otherPath};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(NewestFirst{}(sameSecondLater, a));
    // Equal times rank neither way, even for different paths, as a strict weak ordering requires.
    EXPECT_FALSE(NewestFirst{}(a, otherPath));
    EXPECT_FALSE(NewestFirst{}(otherPath, a));
}

}  // namespace
}  // namespace glimmora
