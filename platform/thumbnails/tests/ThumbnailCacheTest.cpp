#include "platform/thumbnails/ThumbnailCache.h"

#include <gtest/gtest.h>

#include "platform/thumbnails/FakeThumbnailGenerator.h"

namespace glimmora::thumbnails {
namespace {

Thumbnail pixels(int width, int height) { return FakeThumbnailGenerator::image(width, height); }

TEST(ThumbnailCache, HoldsAtMostItsBytesEvictingTheLeastRecentlyUsedFirst) {
    ThumbnailCache cache(3 * 400);  // three 10 x 10 images
    cache.setObject("a", pixels(10, 10));
    cache.setObject("b", pixels(10, 10));
    cache.setObject("c", pixels(10, 10));
    EXPECT_EQ(cache.totalCost(), 1200u);
    EXPECT_TRUE(cache.object("a"));  // a is now the most recent
    cache.setObject("d", pixels(10, 10));
    EXPECT_TRUE(cache.object("a"));
    EXPECT_FALSE(cache.object("b"));
    EXPECT_TRUE(cache.object("c"));
    EXPECT_TRUE(cache.object("d"));

    cache.setObject("wide", pixels(20, 10));  // takes two places: c and a go (d was looked up last)
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_TRUE(cache.object("d"));
    EXPECT_TRUE(cache.object("wide"));
    EXPECT_LE(cache.totalCost(), 1200u);

    cache.setObject("d", pixels(5, 5));  // replacing counts the new image only
    EXPECT_EQ(cache.totalCost(), 800u + 100u);
    cache.setObject("huge", pixels(100, 100));  // larger than the bound: not kept, nothing lost
    EXPECT_FALSE(cache.object("huge"));
    EXPECT_EQ(cache.count(), 2u);

    cache.evictIf([](const std::string& key) { return key == "wide"; });
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.totalCost(), 100u);
    cache.evictAll();
    EXPECT_EQ(cache.totalCost(), 0u);
}

}  // namespace
}  // namespace glimmora::thumbnails
