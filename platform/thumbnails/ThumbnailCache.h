#pragma once
#include <cstddef>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/thumbnails/Thumbnail.h"

namespace glimmora::thumbnails {

// An in-memory cache of thumbnails by key text, bounded by the bytes of their pixels:
// storing past the bound evicts the least recently used (stored or looked up) first, and
// an image larger than the whole bound is not kept. Whoever watches memory may evict more
// at any time (evict, evictAll), so a lookup can miss for a key that was stored.
// Thread-safe.
class ThumbnailCache {
public:
    static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

    explicit ThumbnailCache(std::size_t byteLimit = kUnbounded) : byteLimit_(byteLimit) {}

    // The bytes one image's pixels take (four per pixel).
    static std::size_t cost(const Thumbnail& image) {
        return static_cast<std::size_t>(image.width() > 0 ? image.width() : 0) *
               static_cast<std::size_t>(image.height() > 0 ? image.height() : 0) * 4;
    }

    std::optional<Thumbnail> object(const std::string& key) const {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it == entries_.end()) {
            return std::nullopt;
        }
        order_.splice(order_.begin(), order_, it->second.position);
        return it->second.image;
    }

    void setObject(const std::string& key, Thumbnail image) {
        std::lock_guard lock(mutex_);
        eraseLocked(key);
        const std::size_t bytes = cost(image);
        if (bytes > byteLimit_) return;
        while (!order_.empty() && bytes > byteLimit_ - bytes_) eraseLocked(std::string(order_.back()));
        order_.push_front(key);
        entries_.emplace(key, Entry{std::move(image), bytes, order_.begin()});
        bytes_ += bytes;
    }

    void evict(const std::string& key) {
        std::lock_guard lock(mutex_);
        eraseLocked(key);
    }

    // Evicts every entry whose key shouldEvict accepts.
    void evictIf(const std::function<bool(const std::string& key)>& shouldEvict) {
        std::lock_guard lock(mutex_);
        for (auto it = order_.begin(); it != order_.end();) {
            const std::string& key = *it++;
            if (shouldEvict(key)) eraseLocked(std::string(key));
        }
    }

    void evictAll() {
        std::lock_guard lock(mutex_);
        entries_.clear();
        order_.clear();
        bytes_ = 0;
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

    // The bytes of the images held now.
    std::size_t totalCost() const {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    struct Entry {
        Thumbnail image;
        std::size_t bytes;
        std::list<std::string>::iterator position;
    };

    void eraseLocked(const std::string& key) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return;
        bytes_ -= it->second.bytes;
        order_.erase(it->second.position);
        entries_.erase(it);
    }

    const std::size_t byteLimit_;
    mutable std::mutex mutex_;
    std::size_t bytes_ = 0;
    // Most recently used first.
    mutable std::list<std::string> order_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace glimmora::thumbnails
