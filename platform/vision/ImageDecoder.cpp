#include "platform/vision/ImageDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <memory>
#include <string_view>
#include <system_error>

#include <leptonica/allheaders.h>

#include "platform/files/RegularFile.h"
#include "platform/images/GifFirstFrame.h"
#include "platform/vision/GreyPixels.h"
#include "platform/vision/JpegReader.h"
#include "platform/vision/PdfPage.h"
#include "platform/vision/PngReader.h"

namespace glimmora::vision {

namespace {

// A PDF may carry a few bytes of junk before its header.
constexpr std::size_t sniffLength = 1024;

bool isPdf(std::string_view bytes) { return bytes.substr(0, sniffLength).find("%PDF-") != std::string_view::npos; }
bool isPng(std::string_view bytes) { return bytes.starts_with("\x89PNG\r\n\x1a\n"); }
bool isJpeg(std::string_view bytes) { return bytes.starts_with("\xff\xd8\xff"); }

// The first frame only, whatever the others: a GIF's frames each declare their own size,
// and decoding them all (as Leptonica does) lets a small file take gigabytes.
PixPtr decodeGif(std::string_view bytes, std::size_t maxPixels) {
    const auto frame = images::decodeFirstGifFrame(bytes, maxPixels);
    if (!frame) {
        return nullptr;
    }
    // Transparent pixels are shown on white, as a viewer would.
    std::array<unsigned char, 256> grey{};
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const std::uint32_t colour = frame->palette[i];
        const unsigned alpha = colour >> 24;
        const auto channel = [&](int shift) { return ((colour >> shift) & 0xff) * alpha / 255 + (255 - alpha); };
        grey[i] = static_cast<unsigned char>((306u * channel(16) + 601u * channel(8) + 117u * channel(0) + 512u) >> 10);
    }
    std::vector<unsigned char> rows(frame->indexes.size());
    std::transform(frame->indexes.begin(), frame->indexes.end(), rows.begin(), [&](std::uint8_t i) { return grey[i]; });
    return greyPixFromRows(rows.data(), frame->width, frame->height, frame->width);
}

PixPtr decodeWithLeptonica(std::string_view bytes, std::size_t maxPixels) {
    const auto* data = reinterpret_cast<const l_uint8*>(bytes.data());
    l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormapped = 0;
    if (pixReadHeaderMem(data, bytes.size(), &format, &width, &height, &bps, &spp, &colormapped) != 0 ||
        format == IFF_GIF || !withinPixelLimit(width, height, maxPixels)) {
        return nullptr;
    }
    return PixPtr(pixReadMem(data, bytes.size()));
}

}  // namespace

DecodedImage decodeImageFile(const std::filesystem::path& file, const DecodeLimits& limits) {
    const std::size_t maxPixels = limits.maxPixels;
    try {
        // Read once from a descriptor checked to be a regular file: a FIFO named like an
        // image would otherwise block this thread (and the quit that waits for it) for ever.
        const std::optional<std::string> bytes = files::readRegularFile(file, limits.maxFileBytes);
        if (!bytes || bytes->empty()) {
            return {};
        }
        if (isPng(*bytes)) {
            return {readPngAsGrey(*bytes, maxPixels), 0};
        }
        if (isJpeg(*bytes)) {
            return {readJpegAsGrey(*bytes, maxPixels), 0};
        }
        if (images::looksLikeGif(*bytes)) {
            return {decodeGif(*bytes, maxPixels), 0};
        }
        if (isPdf(*bytes)) {
            const auto page = renderFirstPdfPageApart(*bytes, maxPixels, limits.pdfResolution, limits.deadline,
                                                      limits.pdfRenderer);
            if (!page) {
                return {};
            }
            return {greyPixFromRows(page->rows.data(), page->width, page->height, page->width), page->resolution};
        }
        return {decodeWithLeptonica(*bytes, maxPixels), 0};
    } catch (const std::exception&) {
        // Out of memory while decoding, or a path that cannot be represented: not an image.
        return {};
    }
}

}  // namespace glimmora::vision
