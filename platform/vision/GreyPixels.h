#pragma once
#include <cstddef>

#include "platform/vision/LeptonicaPix.h"

namespace glimmora::vision {

// Copies rows of 8-bit grey pixels into a new Leptonica image; null when it cannot be made.
PixPtr greyPixFromRows(const unsigned char* rows, int width, int height, std::ptrdiff_t stride);

// Grey from rows of 8-bit RGB pixels, weighted on the stored (gamma-encoded) values as video
// luma is. A gamma-correct luminance would make pure green and cyan text almost white
// (green alone is 86 % of white there), and terminals print exactly those colours.
PixPtr greyPixFromRgbRows(const unsigned char* rows, int width, int height, std::ptrdiff_t stride);

// Whether an image of width x height stays within maxPixels (and has any pixels).
bool withinPixelLimit(double width, double height, std::size_t maxPixels);

}  // namespace glimmora::vision
