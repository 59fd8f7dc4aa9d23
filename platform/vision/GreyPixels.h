#pragma once
#include <cstddef>

#include "platform/vision/LeptonicaPix.h"

namespace glimmora::vision {

// Copies rows of 8-bit grey pixels into a new Leptonica image; null when it cannot be made.
PixPtr greyPixFromRows(const unsigned char* rows, int width, int height, std::ptrdiff_t stride);

// Whether an image of width x height stays within maxPixels (and has any pixels).
bool withinPixelLimit(double width, double height, std::size_t maxPixels);

}  // namespace glimmora::vision
