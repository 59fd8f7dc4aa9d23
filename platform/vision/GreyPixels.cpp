#include "platform/vision/GreyPixels.h"

#include <leptonica/allheaders.h>

namespace glimmora::vision {

PixPtr greyPixFromRows(const unsigned char* rows, int width, int height, std::ptrdiff_t stride) {
    PixPtr pix(pixCreateNoInit(width, height, 8));
    if (!pix) {
        return nullptr;
    }
    l_uint32* target = pixGetData(pix.get());
    const std::ptrdiff_t targetWords = pixGetWpl(pix.get());
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = rows + y * stride;
        l_uint32* line = target + y * targetWords;
        for (int x = 0; x < width; ++x) {
            SET_DATA_BYTE(line, x, row[x]);
        }
    }
    return pix;
}

bool withinPixelLimit(double width, double height, std::size_t maxPixels) {
    return width >= 1 && height >= 1 && width * height <= static_cast<double>(maxPixels);
}

}  // namespace glimmora::vision
