#include "platform/vision/JpegReader.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "platform/vision/GreyPixels.h"

namespace glimmora::vision {

namespace {

struct SilentErrors {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to this
    std::jmp_buf escape;
    bool truncated = false;
};

[[noreturn]] void escapeOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<SilentErrors*>(info->err)->escape, 1);
}

void noteWarning(j_common_ptr info, int level) {
    // libjpeg pads a file that ends early with grey and carries on; a screenshot that is
    // still being written must not be recognised (and cached) half-empty.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        reinterpret_cast<SilentErrors*>(info->err)->truncated = true;
    }
}

void printNothing(j_common_ptr) {}

struct Decoding {
    jpeg_decompress_struct info{};
    SilentErrors errors{};
    std::vector<unsigned char> pixels;
    JDIMENSION width = 0, height = 0;
};

// Only plain data lives in this frame, so libjpeg's longjmp out of an error skips nothing
// that needs destroying; everything it touches is reached through decoding.
bool decodeGrey(Decoding& decoding, std::string_view bytes, std::size_t maxPixels) {
    jpeg_decompress_struct& info = decoding.info;
    if (setjmp(decoding.errors.escape) != 0) {
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    if (!withinPixelLimit(info.image_width, info.image_height, maxPixels)) {
        return false;
    }
    info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    if (info.output_components != 1) {
        return false;
    }
    decoding.width = info.output_width;
    decoding.height = info.output_height;
    decoding.pixels.resize(static_cast<std::size_t>(decoding.width) * decoding.height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = decoding.pixels.data() + static_cast<std::size_t>(info.output_scanline) * decoding.width;
        jpeg_read_scanlines(&info, &row, 1);
        if (decoding.errors.truncated) {
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    return !decoding.errors.truncated;
}

}  // namespace

PixPtr readJpegAsGrey(std::string_view bytes, std::size_t maxPixels) {
    auto decoding = std::make_unique<Decoding>();
    decoding->info.err = jpeg_std_error(&decoding->errors.manager);
    decoding->errors.manager.error_exit = &escapeOnError;
    decoding->errors.manager.emit_message = &noteWarning;
    decoding->errors.manager.output_message = &printNothing;
    const bool decoded = decodeGrey(*decoding, bytes, maxPixels);
    jpeg_destroy_decompress(&decoding->info);  // also safe when creation never ran
    if (!decoded) {
        return nullptr;
    }
    return greyPixFromRows(decoding->pixels.data(), static_cast<int>(decoding->width),
                           static_cast<int>(decoding->height), static_cast<std::ptrdiff_t>(decoding->width));
}

}  // namespace glimmora::vision
