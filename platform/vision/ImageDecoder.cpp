#include "platform/vision/ImageDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>
#include <system_error>

#include <leptonica/allheaders.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include "platform/vision/GreyPixels.h"
#include "platform/vision/JpegReader.h"
#include "platform/vision/PngReader.h"

namespace glimmora::vision {

namespace {

constexpr std::size_t sniffLength = 1024;

std::string readPrefix(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string prefix(sniffLength, '\0');
    in.read(prefix.data(), static_cast<std::streamsize>(prefix.size()));
    prefix.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return prefix;
}

bool isPdf(std::string_view prefix) { return prefix.find("%PDF-") != std::string_view::npos; }

// Leptonica decodes a whole GIF just to report its size, so the logical screen size is read
// from the header here: a GIF bomb must be refused before it is decoded.
bool gifWithinLimit(std::string_view prefix, std::size_t maxPixels) {
    if (prefix.size() < 10) {
        return false;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(prefix[i])); };
    const unsigned width = byte(6) | (byte(7) << 8);
    const unsigned height = byte(8) | (byte(9) << 8);
    return withinPixelLimit(width, height, maxPixels);
}

bool isGif(std::string_view prefix) { return prefix.starts_with("GIF87a") || prefix.starts_with("GIF89a"); }
bool isPng(std::string_view prefix) { return prefix.starts_with("\x89PNG\r\n\x1a\n"); }
bool isJpeg(std::string_view prefix) { return prefix.starts_with("\xff\xd8\xff"); }

PixPtr decodeWithLeptonica(const std::filesystem::path& file, std::string_view prefix, std::size_t maxPixels) {
    const std::string name = file.string();
    if (isGif(prefix)) {
        if (!gifWithinLimit(prefix, maxPixels)) {
            return nullptr;
        }
    } else {
        l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormapped = 0;
        if (pixReadHeader(name.c_str(), &format, &width, &height, &bps, &spp, &colormapped) != 0 ||
            !withinPixelLimit(width, height, maxPixels)) {
            return nullptr;
        }
    }
    return PixPtr(pixRead(name.c_str()));
}

DecodedImage renderFirstPdfPage(const std::filesystem::path& file, std::size_t maxPixels, double resolution) {
    const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
    if (!document || document->is_locked() || document->pages() < 1) {
        return {};
    }
    const std::unique_ptr<poppler::page> page(document->create_page(0));
    if (!page) {
        return {};
    }
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    const double widthInches = std::abs(box.width()) / 72.0;
    const double heightInches = std::abs(box.height()) / 72.0;
    if (!(widthInches > 0 && heightInches > 0)) {
        return {};
    }
    // A poster-sized page is rendered at a lower resolution instead of being refused.
    const double fitting = std::sqrt(static_cast<double>(maxPixels) / (widthInches * heightInches));
    const double dpi = std::min(resolution, fitting);
    if (!withinPixelLimit(widthInches * dpi, heightInches * dpi, maxPixels) || dpi < 1.0) {
        return {};
    }
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_paper_color(0xffffffff);
    renderer.set_image_format(poppler::image::format_gray8);
    const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
    if (!image.is_valid() || image.format() != poppler::image::format_gray8 ||
        !withinPixelLimit(image.width(), image.height(), maxPixels)) {
        return {};
    }
    return {greyPixFromRows(reinterpret_cast<const unsigned char*>(image.const_data()), image.width(), image.height(),
                            image.bytes_per_row()),
            static_cast<int>(std::lround(dpi))};
}

}  // namespace

DecodedImage decodeImageFile(const std::filesystem::path& file, std::size_t maxPixels, double pdfResolution) {
    try {
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) {
            return {};
        }
        const std::string prefix = readPrefix(file);
        if (prefix.empty()) {
            return {};
        }
        if (isPng(prefix)) {
            return {readPngAsGrey(file, maxPixels), 0};
        }
        if (isJpeg(prefix)) {
            return {readJpegAsGrey(file, maxPixels), 0};
        }
        if (isPdf(prefix)) {
            return renderFirstPdfPage(file, maxPixels, pdfResolution);
        }
        return {decodeWithLeptonica(file, prefix, maxPixels), 0};
    } catch (const std::exception&) {
        // Out of memory while decoding, or a path that cannot be represented: not an image.
        return {};
    }
}

}  // namespace glimmora::vision
