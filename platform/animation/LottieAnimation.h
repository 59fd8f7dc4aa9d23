#pragma once
// One parsed vector animation (a Lottie document) and the renderer that draws its frames.
// Shared by every player that shows it; used on the main thread only, one frame at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace rlottie {
class Animation;
}

namespace glimmora::animation {

class LottieAnimation {
public:
    // Parses a Lottie document; null when it is not one the renderer can draw.
    static std::shared_ptr<LottieAnimation> fromData(std::string json, const std::string& key);
    ~LottieAnimation();
    LottieAnimation(const LottieAnimation&) = delete;
    LottieAnimation& operator=(const LottieAnimation&) = delete;

    // The size the document was drawn at, in pixels.
    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    double frameRate() const { return frameRate_; }
    std::size_t frameCount() const { return frameCount_; }

    // Draws frame (taken modulo the frame count) scaled into a premultiplied ARGB32 buffer
    // of width x height pixels with the given row length in bytes.
    void render(std::size_t frame, std::uint32_t* pixels, std::size_t width, std::size_t height,
                std::size_t bytesPerLine) const;

private:
    explicit LottieAnimation(std::unique_ptr<rlottie::Animation> animation);

    std::unique_ptr<rlottie::Animation> animation_;
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    double frameRate_ = 0;
    std::size_t frameCount_ = 0;
};

}  // namespace glimmora::animation
