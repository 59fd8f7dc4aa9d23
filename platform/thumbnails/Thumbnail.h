#pragma once
#include <memory>

namespace glimmora::thumbnails {

// The pixels of a thumbnail, as a generator's own image type. Only the generator that
// made them (and its adapter header) knows what is inside.
class NativeImage {
public:
    virtual ~NativeImage() = default;
};

// A decoded thumbnail image that code without Qt can hold and hand on. The pixels live
// behind an opaque handle that only the Qt adapter looks into (QtThumbnail.h); copies share
// them. width() and height() are in pixels; scale() is the number of pixels per
// device-independent point that the image was made for, so pointWidth() and
// pointHeight() are its size on screen.
class Thumbnail {
public:
    // An empty image: no pixels, zero size.
    Thumbnail() = default;
    Thumbnail(int width, int height, double scale, std::shared_ptr<const NativeImage> native)
        : width_(width), height_(height), scale_(scale > 0 ? scale : 1.0), native_(std::move(native)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    double scale() const { return scale_; }
    double pointWidth() const { return width_ / scale_; }
    double pointHeight() const { return height_ / scale_; }
    // False for an empty image and for one with a zero or negative dimension.
    bool hasPixels() const { return width_ > 0 && height_ > 0; }

    const std::shared_ptr<const NativeImage>& native() const { return native_; }

    // Two thumbnails are the same when they share their pixels (or are both empty).
    bool operator==(const Thumbnail& other) const {
        return native_ == other.native_ && width_ == other.width_ && height_ == other.height_ &&
               scale_ == other.scale_;
    }

private:
    int width_ = 0;
    int height_ = 0;
    double scale_ = 1.0;
    std::shared_ptr<const NativeImage> native_;
};

}  // namespace glimmora::thumbnails
