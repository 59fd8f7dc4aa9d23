#pragma once
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/thumbnails/Thumbnail.h"

namespace glimmora::thumbnails {

// An in-memory cache of thumbnails by key text. It sets no count or cost limit of its own;
// whoever watches memory may evict entries at any time (evict, evictAll), so a lookup can
// miss for a key that was stored. Thread-safe.
class ThumbnailCache {
public:
    std::optional<Thumbnail> object(const std::string& key) const {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it == entries_.end()) {
            return std::nullopt;
        }
        return it->second;
    }

    void setObject(const std::string& key, Thumbnail image) {
        std::lock_guard lock(mutex_);
        entries_.insert_or_assign(key, std::move(image));
    }

    void evict(const std::string& key) {
        std::lock_guard lock(mutex_);
        entries_.erase(key);
    }

    void evictAll() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Thumbnail> entries_;
};

}  // namespace glimmora::thumbnails
