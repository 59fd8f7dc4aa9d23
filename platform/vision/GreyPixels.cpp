/*
 * Builds 8-bit grey Leptonica images from plain pixel rows, with one shared copy loop that takes
 * the conversion of a single pixel as a parameter. The pixel limit check is separate, and callers
 * apply it themselves.
 */
#include "platform/vision/GreyPixels.h"

#include <leptonica/allheaders.h>

namespace glimmora::vision {

namespace {

// One 8-bit grey pixel per source pixel of bytesPerPixel bytes, row by row.
template <typename ToGrey>
PixPtr greyPixFrom(const unsigned char* rows, int width, int height, std::ptrdiff_t stride, int bytesPerPixel,
                   ToGrey toGrey) {
    // Left uninitialised because the loop below writes each pixel.
    PixPtr pix(pixCreateNoInit(width, height, 8));
    if (!pix) {
        return nullptr;
    }
    l_uint32* target = pixGetData(pix.get());
    // Leptonica pads lines to whole 32-bit words: 5 pixels take 2 words.
    const std::ptrdiff_t targetWords = pixGetWpl(pix.get());
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = rows + y * stride;
        l_uint32* line = target + y * targetWords;
        for (int x = 0; x < width; ++x) {
            SET_DATA_BYTE(line, x, toGrey(row + bytesPerPixel * x));
        }
    }
    return pix;
}

}  // namespace

PixPtr greyPixFromRows(const unsigned char* rows, int width, int height, std::ptrdiff_t stride) {
    return greyPixFrom(rows, width, height, stride, 1, [](const unsigned char* grey) { return *grey; });
}

PixPtr greyPixFromRgbRows(const unsigned char* rows, int width, int height, std::ptrdiff_t stride) {
    // The weights add up to 1024 and 512 rounds, so white stays 255 and pure green becomes 150.
    return greyPixFrom(rows, width, height, stride, 3, [](const unsigned char* rgb) {
        // 0.299, 0.587, 0.114 in 1/1024ths
        return (306u * rgb[0] + 601u * rgb[1] + 117u * rgb[2] + 512u) >> 10;
    });
}

bool withinPixelLimit(double width, double height, std::size_t maxPixels) {
    // Multiplied as doubles, so large sizes cannot overflow an integer.
    return width >= 1 && height >= 1 && width * height <= static_cast<double>(maxPixels);
}

}  // namespace glimmora::vision
