#pragma once
#include <cstddef>
#include <string_view>

#include "platform/vision/LeptonicaPix.h"

namespace glimmora::vision {

// Reads a JPEG as 8-bit grey. Null for a truncated or corrupt file, a colour model libjpeg
// cannot turn into grey, or one larger than maxPixels. Read with libjpeg directly, with an
// error manager that prints nothing, so that a broken file stays silent.
PixPtr readJpegAsGrey(std::string_view bytes, std::size_t maxPixels);

}  // namespace glimmora::vision
