#pragma once
#include <memory>

struct Pix;

namespace glimmora::vision {

struct PixDeleter {
    void operator()(Pix* pix) const noexcept;
};

// An owned Leptonica image.
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

}  // namespace glimmora::vision
