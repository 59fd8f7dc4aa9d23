#pragma once
#include <cstddef>
#include <filesystem>

#include "platform/vision/LeptonicaPix.h"

namespace glimmora::vision {

// Reads PNG, JPEG, GIF (and whatever else Leptonica reads) with Leptonica, and renders the
// first page of a PDF with Poppler at pdfResolution dots per inch. Returns null for anything
// that is not a readable, decodable, unlocked image or document of at most maxPixels
// pixels: a missing file, a directory, a truncated or foreign file, an encrypted PDF.
// Never throws.
struct DecodedImage {
    PixPtr pix;          // null when the file is not a usable image
    int resolution = 0;  // dots per inch when known for certain (a rendered PDF page), else 0
};
DecodedImage decodeImageFile(const std::filesystem::path& file, std::size_t maxPixels, double pdfResolution);

}  // namespace glimmora::vision
