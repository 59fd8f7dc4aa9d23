#include "platform/animation/LottieAnimation.h"

#include <rlottie.h>

namespace glimmora::animation {

std::shared_ptr<LottieAnimation> LottieAnimation::fromData(std::string json, const std::string& key) {
    // The renderer keeps its own model cache by key; ours (AnimationCache) already holds
    // one parsed document per name, so a second copy would only cost memory.
    std::unique_ptr<rlottie::Animation> parsed =
        rlottie::Animation::loadFromData(std::move(json), key, std::string(), /*cachePolicy=*/false);
    if (!parsed) return nullptr;
    std::size_t width = 0;
    std::size_t height = 0;
    parsed->size(width, height);
    if (width == 0 || height == 0 || parsed->totalFrame() == 0) return nullptr;
    return std::shared_ptr<LottieAnimation>(new LottieAnimation(std::move(parsed)));
}

LottieAnimation::LottieAnimation(std::unique_ptr<rlottie::Animation> animation) : animation_(std::move(animation)) {
    animation_->size(width_, height_);
    frameRate_ = animation_->frameRate();
    frameCount_ = animation_->totalFrame();
}

LottieAnimation::~LottieAnimation() = default;

void LottieAnimation::render(std::size_t frame, std::uint32_t* pixels, std::size_t width, std::size_t height,
                             std::size_t bytesPerLine) const {
    if (!pixels || width == 0 || height == 0) return;
    rlottie::Surface surface(pixels, width, height, bytesPerLine);
    animation_->renderSync(frame % frameCount_, surface);
}

}  // namespace glimmora::animation
