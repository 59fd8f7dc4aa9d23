#pragma once
#include <cstddef>
#include <string_view>

#include "platform/vision/LeptonicaPix.h"

namespace glimmora::vision {

// Reads a PNG as 8-bit grey, transparency laid on white. Null for a truncated or corrupt
// file or one larger than maxPixels. Read with libpng's own error handling rather than
// Leptonica's so that a broken file prints nothing.
PixPtr readPngAsGrey(std::string_view bytes, std::size_t maxPixels);

}  // namespace glimmora::vision
