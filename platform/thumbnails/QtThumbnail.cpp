/*
 * Carries a QImage inside a Thumbnail as an opaque NativeImage and gets it back by a checked cast,
 * so code in between needs no Qt.
 */
#include "platform/thumbnails/QtThumbnail.h"

#include <memory>
#include <utility>

namespace glimmora::thumbnails {
namespace {

class QtNativeImage final : public NativeImage {
public:
    explicit QtNativeImage(QImage image) : image(std::move(image)) {}
    const QImage image;
};

}  // namespace

const QImage& toQImage(const Thumbnail& thumbnail) {
    static const QImage none;
    if (const auto* native = dynamic_cast<const QtNativeImage*>(thumbnail.native().get())) {
        return native->image;
    }
    return none;
}

Thumbnail fromQImage(QImage image, double scale) {
    // Written as a negation so that NaN, like zero and negative scales, becomes 1.
    if (!(scale > 0)) {
        scale = 1.0;
    }
    image.setDevicePixelRatio(scale);
    // Read before the move below, which may leave image empty.
    const int width = image.width();
    const int height = image.height();
    return Thumbnail(width, height, scale, std::make_shared<const QtNativeImage>(std::move(image)));
}

}  // namespace glimmora::thumbnails
