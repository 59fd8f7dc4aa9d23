#include "platform/vision/PngReader.h"

#include <vector>

#include <png.h>

#include "platform/vision/GreyPixels.h"

namespace glimmora::vision {

namespace {

// libpng's simplified reader keeps errors and warnings in the image record instead of
// printing them.
class PngImage {
public:
    PngImage() { image_.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    png_image& get() { return image_; }

private:
    png_image image_{};
};

}  // namespace

PixPtr readPngAsGrey(std::string_view bytes, std::size_t maxPixels) {
    PngImage png;
    png_image& image = png.get();
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        return nullptr;
    }
    if (!withinPixelLimit(image.width, image.height, maxPixels)) {
        return nullptr;
    }
    // Read as colour and made grey here: libpng's own grey is the linear-light luminance.
    image.format = PNG_FORMAT_RGB;
    const std::size_t stride = PNG_IMAGE_ROW_STRIDE(image);
    std::vector<unsigned char> pixels(PNG_IMAGE_BUFFER_SIZE(image, stride));
    const png_color white{255, 255, 255};
    if (png_image_finish_read(&image, &white, pixels.data(), static_cast<png_int_32>(stride), nullptr) == 0) {
        return nullptr;
    }
    return greyPixFromRgbRows(pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                           static_cast<std::ptrdiff_t>(stride));
}

}  // namespace glimmora::vision
