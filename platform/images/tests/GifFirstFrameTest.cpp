/*
 * Round-trips GIFs built in memory by GifWriter through decodeFirstGifFrame and compares the
 * result with the indexes that went in. The accepting tests cover colour, placement, transparency
 * and files with many or cut later frames. The refusing ones are rows of one parameterized suite,
 * each built by a small function that breaks a single property. Nearly all frames are filled by
 * pattern(), so expected pixels are computed rather than stored.
 */
#include "platform/images/GifFirstFrame.h"

#include <gtest/gtest.h>

#include "testsupport/GifWriter.h"

namespace glimmora::images {
namespace {

using testsupport::GifFrame;
using testsupport::GifWriter;

const std::vector<std::uint32_t> palette{0x000000, 0xffffff, 0xff0000, 0x00ff00};

// Fills a frame row by row with values from 0 to 3, so every one fits the four-colour palette. Row
// 0 starts 0, 3, 2, 1 and row 1 starts 3, 2, 1, 0, so a shifted or swapped row shows up as a
// mismatch.
std::vector<std::uint8_t> pattern(unsigned width, unsigned height) {
    std::vector<std::uint8_t> indexes;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) indexes.push_back(static_cast<std::uint8_t>((x * 7 + y * 3) % 4));
    }
    return indexes;
}

TEST(GifFirstFrame, DecodesTheFirstFrameWithItsColours) {
    const auto indexes = pattern(300, 200);  // long enough for several clear codes
    const std::string gif = GifWriter(300, 200, palette).frame({0, 0, 300, 200, indexes}).finish();
    const auto frame = decodeFirstGifFrame(gif, 50'000'000);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 300);
    EXPECT_EQ(frame->height, 200);
    EXPECT_EQ(frame->indexes, indexes);
    // The palette above is written without alpha; the decoder has to add it, so 0xff0000 comes
    // back as 0xffff0000.
    EXPECT_EQ(frame->palette[1], 0xffffffffu);
    EXPECT_EQ(frame->palette[2], 0xffff0000u);
}

TEST(GifFirstFrame, PlacesAnInterlacedOffsetFrameOnATransparentScreen) {
    const auto indexes = pattern(5, 11);
    // Eleven rows give every interlace pass something to do: rows 0 and 8, then 4, then 2, 6 and
    // 10, then the odd ones.
    const std::string gif =
        GifWriter(8, 14, palette).frame({2, 3, 5, 11, indexes, true, 3}).finish();
    const auto frame = decodeFirstGifFrame(gif, 50'000'000);
    ASSERT_TRUE(frame);
    for (unsigned y = 0; y < 14; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 7 && y >= 3 && y < 14;
            // Screen position (2, 3) maps to index 0 of the frame and (6, 13) to 10 * 5 + 4 = 54,
            // its last. Everything outside must hold the transparent index 3.
            const std::uint8_t expected = inside ? indexes[(y - 3) * 5 + (x - 2)] : 3;
            EXPECT_EQ(frame->indexes[y * 8 + x], expected) << x << "," << y;
        }
    }
    EXPECT_EQ(frame->palette[3] >> 24, 0u) << "the transparent index has no alpha";
}

TEST(GifFirstFrame, OfThousandsOfFramesOnlyTheFirstIsDecoded) {
    GifWriter writer(64, 64, palette);
    // A flat first frame differs from the patterned ones after it, so drawing any later frame over
    // it would fail the comparison.
    writer.frame({0, 0, 64, 64, std::vector<std::uint8_t>(64 * 64, 2)});
    for (int i = 0; i < 3000; ++i) writer.frame({0, 0, 64, 64, pattern(64, 64)});
    const auto frame = decodeFirstGifFrame(writer.finish(), 50'000'000);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->indexes, std::vector<std::uint8_t>(64 * 64, 2));
}

struct Refused {
    const char* name;
    std::string bytes;
};

std::string hugeLaterFrame() {
    // A few bytes that declare a 65535 x 65535 frame after an ordinary first one.
    return GifWriter(10, 10, palette)
        .frame({0, 0, 10, 10, pattern(10, 10)})
        .frame({0, 0, 65535, 65535, {}})
        .finish();
}

// 60000 x 60000 is 3.6 billion pixels against the limit of 50 million, while the screen has only
// 100: checking the screen alone would let it through.
std::string hugeFirstFrameOnSmallScreen() {
    return GifWriter(10, 10, palette).frame({0, 0, 60000, 60000, {}}).finish();
}

std::string hugeScreen() { return GifWriter(65535, 65535, palette).frame({0, 0, 10, 10, pattern(10, 10)}).finish(); }

// The frame declares 1600 pixels but carries 700, so the file is complete while its image is not.
std::string cutFirstFrame() {
    auto indexes = pattern(40, 40);
    indexes.resize(700);
    return GifWriter(40, 40, palette).frame({0, 0, 40, 40, indexes}).finish();
}

// With a single frame in the file, the missing 30 bytes leave no complete frame to fall back on.
std::string truncatedFile() {
    GifWriter writer(40, 40, palette);
    writer.frame({0, 0, 40, 40, pattern(40, 40)});
    return writer.unfinished().substr(0, writer.unfinished().size() - 30);
}

class GifRefusal : public ::testing::TestWithParam<Refused> {};

TEST_P(GifRefusal, IsRefusedWithoutDecoding) {
    EXPECT_FALSE(decodeFirstGifFrame(GetParam().bytes, 50'000'000));
}

// The header-only row passes its length, 13, because the text holds zero bytes and would otherwise
// end at the first one. The last argument turns each row's name into the test's name, so names
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Files, GifRefusal,
                         ::testing::Values(Refused{"HugeLaterFrame", hugeLaterFrame()},
                                           Refused{"HugeFirstFrame", hugeFirstFrameOnSmallScreen()},
                                           Refused{"HugeScreen", hugeScreen()},
                                           Refused{"CutFirstFrame", cutFirstFrame()},
                                           Refused{"TruncatedFile", truncatedFile()},
                                           Refused{"HeaderOnly", std::string("GIF89a\x10\x00\x10\x00\x00\x00\x00", 13)},
                                           Refused{"NotAGif", std::string("\x89PNG\r\n\x1a\n")}),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of truncatedFile(): here the 40 missing bytes come off a second frame, which
// must not cost the first.
TEST(GifFirstFrame, AFileCutAfterItsFirstFrameStillShowsThatFrame) {
    GifWriter writer(20, 20, palette);
    writer.frame({0, 0, 20, 20, pattern(20, 20)});
    writer.frame({0, 0, 20, 20, pattern(20, 20)});
    const std::string cut = writer.unfinished().substr(0, writer.unfinished().size() - 40);
    const auto frame = decodeFirstGifFrame(cut, 50'000'000);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->indexes, pattern(20, 20));
}

}  // namespace
}  // namespace glimmora::images
