#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>

#include "platform/vision/LeptonicaPix.h"

namespace glimmora::vision {

// Reads PNG, JPEG, GIF and whatever else Leptonica reads, and renders the first page of a
// PDF with Poppler at pdfResolution dots per inch. Returns null for anything
// that is not a readable, decodable, unlocked image or document of at most maxPixels
// pixels: a missing file, a directory, a FIFO or device, a file larger than maxFileBytes, a
// truncated or foreign file, an encrypted PDF. Of a GIF only the first frame is decoded.
// Never throws.
struct DecodedImage {
    PixPtr pix;          // null when the file is not a usable image
    int resolution = 0;  // dots per inch when known for certain (a rendered PDF page), else 0
};
struct DecodeLimits {
    std::size_t maxPixels = 0;
    double pdfResolution = 0;
    std::size_t maxFileBytes = 0;
    // A PDF page is rendered by this program in a process of its own, stopped at deadline.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::filesystem::path pdfRenderer;
};
DecodedImage decodeImageFile(const std::filesystem::path& file, const DecodeLimits& limits);

}  // namespace glimmora::vision
