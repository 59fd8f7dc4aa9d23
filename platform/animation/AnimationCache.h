#pragma once
// The process's parsed animations by name, so that every player of the same animation
// shares one document. Names are looked up among the application's bundled resources
// (":/glimmora/animations/<name>.json"). Main thread only.
#include <map>
#include <memory>

#include <QString>

#include "platform/animation/LottieAnimation.h"

namespace glimmora::animation {

class AnimationCache {
public:
    static AnimationCache& shared();

    // The animation called name; null when it is not bundled or cannot be parsed (the
    // answer is kept either way, so a broken file is read once).
    std::shared_ptr<LottieAnimation> animation(const QString& name);
    // The animation in the Lottie file at path, kept under that path.
    std::shared_ptr<LottieAnimation> animationAtPath(const QString& path);

    // Where a bundled animation's file is.
    static QString resourcePath(const QString& name);

    // Forgets every animation (players keep the ones they hold).
    void clear() { animations_.clear(); }
    std::size_t size() const { return animations_.size(); }

private:
    std::map<QString, std::shared_ptr<LottieAnimation>> animations_;
};

}  // namespace glimmora::animation
