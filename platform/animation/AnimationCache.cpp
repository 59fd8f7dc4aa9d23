/*
 * Loads animations from files or bundled resources and keeps each result under its path, so a name
 * and its full resource path share one entry.
 */
#include "platform/animation/AnimationCache.h"

#include <QFile>

namespace glimmora::animation {

AnimationCache& AnimationCache::shared() {
    static AnimationCache cache;
    return cache;
}

QString AnimationCache::resourcePath(const QString& name) {
    return QStringLiteral(":/glimmora/animations/%1.json").arg(name);
}

std::shared_ptr<LottieAnimation> AnimationCache::animation(const QString& name) {
    return animationAtPath(resourcePath(name));
}

std::shared_ptr<LottieAnimation> AnimationCache::animationAtPath(const QString& path) {
    if (auto found = animations_.find(path); found != animations_.end()) return found->second;
    std::shared_ptr<LottieAnimation> parsed;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        parsed = LottieAnimation::fromData(bytes.toStdString(), path.toStdString());
    }
    // Also reached with a null result when the file could not be opened. Later calls then find
    // that null and do not try again until clear().
    animations_.emplace(path, parsed);
    return parsed;
}

}  // namespace glimmora::animation
