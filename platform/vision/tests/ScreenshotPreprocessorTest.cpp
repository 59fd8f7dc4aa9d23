/*
 * Checks how prepareScreenshot turns dark areas light and enlarges small images. Pages are drawn
 * with Leptonica, prepared with chosen options and mostly judged by single pixel values, where 0
 * is black and 255 is white at 8 bits. The polarity tests switch enlarging off, so a point keeps
 * its coordinates from the page to the prepared image.
 */
#include "platform/vision/ScreenshotPreprocessor.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

namespace glimmora::vision {
namespace {

// A white 8-bit page with a black rectangle.
PixPtr pageWithDarkBlock(int width, int height, BOX* block) {
    // pixCreate gives zeroed pixels, which are black at 8 bits, so the page is set to white first
    // and the rectangle then cleared back to 0. The box stays the caller's to destroy.
    PixPtr page(pixCreate(width, height, 8));
    pixSetAll(page.get());
    pixClearInRect(page.get(), block);
    return page;
}

l_int32 valueAt(Pix* pix, int x, int y) {
    l_uint32 value = 0;
    pixGetPixel(pix, x, y, &value);
    return static_cast<l_int32>(value);
}

PreprocessOptions withoutUpscaling(PreprocessOptions::Polarity polarity) {
    PreprocessOptions options;
    options.polarity = polarity;
    options.upscale = PreprocessOptions::Upscale::never;
    return options;
}

TEST(ScreenshotPreprocessor, InvertsOnlyTheDarkBlockOfALightPage) {
    // Covers x 200 to 499 and y 100 to 299; the points checked below are its centre and two on the
    // white page.
    BOX* block = boxCreate(200, 100, 300, 200);
    const PixPtr page = pageWithDarkBlock(800, 600, block);
    boxDestroy(&block);

    const PreparedImage prepared =
        prepareScreenshot(page.get(), withoutUpscaling(PreprocessOptions::Polarity::invertDarkRegions));
    ASSERT_TRUE(prepared.pix);
    EXPECT_EQ(valueAt(prepared.pix.get(), 350, 200), 255);  // inside the block: now light
    EXPECT_EQ(valueAt(prepared.pix.get(), 50, 50), 255);    // the light page stays light
    EXPECT_EQ(valueAt(prepared.pix.get(), 700, 500), 255);
}

TEST(ScreenshotPreprocessor, LeavesSmallDarkShapesAlone) {
    BOX* dot = boxCreate(100, 100, 20, 20);  // an icon or a bold letter, not a dark ground
    const PixPtr page = pageWithDarkBlock(400, 300, dot);
    boxDestroy(&dot);

    const PreparedImage prepared =
        prepareScreenshot(page.get(), withoutUpscaling(PreprocessOptions::Polarity::invertDarkRegions));
    ASSERT_TRUE(prepared.pix);
    EXPECT_EQ(valueAt(prepared.pix.get(), 110, 110), 0);
}

TEST(ScreenshotPreprocessor, InvertsAWhollyDarkImage) {
    const PixPtr page(pixCreate(400, 300, 8));  // all black
    // With no light page around the dark area, both modes must turn the image light.
    for (const auto polarity : {PreprocessOptions::Polarity::invertDarkImage, PreprocessOptions::Polarity::invertDarkRegions}) {
        const PreparedImage prepared = prepareScreenshot(page.get(), withoutUpscaling(polarity));
        ASSERT_TRUE(prepared.pix);
        EXPECT_EQ(valueAt(prepared.pix.get(), 200, 150), 255);
    }
}

TEST(ScreenshotPreprocessor, UpscalesOnlySmallImagesToGrey) {
    PreprocessOptions options;
    options.upscale = PreprocessOptions::Upscale::smallImages;
    options.upscaleFactor = 2.0f;
    options.upscaleMaxWidth = 1000;

    // 640 is within the 1000 px limit, so the width becomes 640 * 2 = 1280; the 1600 px image
    // below exceeds the limit and keeps scale 1.
    const PixPtr small(pixCreate(640, 400, 32));
    const PreparedImage upscaled = prepareScreenshot(small.get(), options);
    ASSERT_TRUE(upscaled.pix);
    EXPECT_EQ(upscaled.scale, 2.0f);
    EXPECT_EQ(pixGetWidth(upscaled.pix.get()), 1280);
    EXPECT_EQ(pixGetDepth(upscaled.pix.get()), 8);

    const PixPtr large(pixCreate(1600, 1000, 32));
    const PreparedImage kept = prepareScreenshot(large.get(), options);
    ASSERT_TRUE(kept.pix);
    EXPECT_EQ(kept.scale, 1.0f);
    EXPECT_EQ(pixGetWidth(kept.pix.get()), 1600);
}

}  // namespace
}  // namespace glimmora::vision
