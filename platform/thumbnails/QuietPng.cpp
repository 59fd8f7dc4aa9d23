/*
 * Decodes PNG data held in memory through libpng's png_image interface, either the header alone or
 * the whole picture. Both readers start from a zeroed png_image with a guard that frees it on
 * every return, then begin the read, which fills in the declared width and height. Those are
 * checked before any pixel memory is allocated.
 */
#include "platform/thumbnails/QuietPng.h"

#include <limits>

#include <QScopeGuard>
#include <png.h>

namespace glimmora::thumbnails {

namespace {

bool beginRead(png_image& png, const QByteArray& bytes) {
    png.version = PNG_IMAGE_VERSION;
    return png_image_begin_read_from_memory(&png, bytes.constData(), static_cast<std::size_t>(bytes.size())) != 0;
}

}  // namespace

bool isPng(const QByteArray& bytes) { return bytes.startsWith("\x89PNG\r\n\x1a\n"); }

QSize quietPngSize(const QByteArray& bytes) {
    png_image png{};
    const auto freePng = qScopeGuard([&] { png_image_free(&png); });
    if (!beginRead(png, bytes) || png.width > static_cast<png_uint_32>(std::numeric_limits<int>::max()) ||
        png.height > static_cast<png_uint_32>(std::numeric_limits<int>::max())) {
        return {};
    }
    return QSize(static_cast<int>(png.width), static_cast<int>(png.height));
}

QImage readPngQuietly(const QByteArray& bytes, std::size_t maxPixels) {
    png_image png{};
    const auto freePng = qScopeGuard([&] { png_image_free(&png); });
    // Dividing avoids the overflow that width * height could give, and height must be known to be
    // nonzero first. With maxPixels 100, a 30 x 4 picture fails because 30 > 100 / 4 = 25. The
    // INT_MAX / 4 bound keeps a row of four-byte pixels within an int.
    if (!beginRead(png, bytes) || png.width == 0 || png.height == 0 || png.width > maxPixels / png.height ||
        png.width > static_cast<png_uint_32>(std::numeric_limits<int>::max() / 4)) {
        return {};
    }
    // BGRA in memory is what QImage keeps as 32-bit ARGB on a little-endian machine.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
    if (image.isNull() ||
        png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()), nullptr) == 0) {
        return {};
    }
    return image;
}

}  // namespace glimmora::thumbnails
