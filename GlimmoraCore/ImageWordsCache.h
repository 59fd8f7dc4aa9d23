#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "GlimmoraCore/ImageFile.h"
#include "platform/dispatch/Block.h"
#include "platform/dispatch/ConcurrentQueue.h"

namespace glimmora {

// The recognised lines of every image ever recognised, kept in one JSON file
// ({"items":{cacheKey:{"words":[...]}}}) so that no image is recognised twice.
//
// All access to the document and the file runs on one concurrent queue: reads are
// synchronous and overlap; the load, stores and clear are barriers in submission order.
// The file is always replaced atomically (temporary file, then rename), so a crash
// mid-write leaves the previous file intact.
class ImageWordsCache {
public:
    using MainExecutor = std::function<void(dispatch::Block)>;
    using Words = std::vector<std::string>;

    // cacheFile: where the document lives; its folder is created when missing.
    // mainExecutor: where clear's completion runs (the main queue unless a test says).
    explicit ImageWordsCache(std::filesystem::path cacheFile, MainExecutor mainExecutor = {});
    ~ImageWordsCache();
    ImageWordsCache(const ImageWordsCache&) = delete;
    ImageWordsCache& operator=(const ImageWordsCache&) = delete;

    // The process-wide cache at defaultCacheFile(); absent when no caches folder can be
    // found or made. Created once, on first use.
    static std::shared_ptr<ImageWordsCache> shared();
    // Replaces the process-wide instance (tests).
    static void setShared(std::shared_ptr<ImageWordsCache> cache);
    // $XDG_CACHE_HOME/glimmora/imageTagCache, falling back to ~/.cache; the folder is
    // created. Absent when there is no usable home or it cannot be made.
    static std::optional<std::filesystem::path> defaultCacheFile();

    // Bytes of the document last read from or encoded for the file. Any thread.
    std::int64_t cacheSize() const { return cacheSize_.load(std::memory_order_relaxed); }
    const std::filesystem::path& cacheFile() const { return cacheFile_; }

    // The stored lines for the file's cache key; an empty list is a present entry.
    std::optional<Words> readFromCache(const ImageFile& screenshot) const;
    std::optional<Words> readFromCache(const std::string& cacheKey) const;
    // Queues the store and returns at once.
    void writeToCache(const ImageFile& screenshot, Words words);
    void writeToCache(std::string cacheKey, Words words);
    // Drops the document and deletes the file; completion then runs on the main queue.
    void clear(std::function<void()> completion);

    // Waits until every store and clear submitted so far has been applied.
    void waitUntilIdle() const;

    // While a large folder is first indexed, stores arrive faster than the file can be
    // rewritten; a store whose successor is already queued leaves the write to it.
    // Off only to measure what that saves.
    void setCoalescesWrites(bool coalesce) { coalesce_ = coalesce; }
    std::uint64_t fileWrites() const { return fileWrites_.load(); }
    std::uint64_t bytesWritten() const { return bytesWritten_.load(); }

private:
    void load();
    void store(const std::string& key, Words words, bool isLastPending);
    bool writeFile(const std::string& bytes);

    const std::filesystem::path cacheFile_;
    MainExecutor mainExecutor_;
    std::atomic<std::int64_t> cacheSize_{0};
    std::atomic<std::uint64_t> pendingStores_{0};
    std::atomic<std::uint64_t> fileWrites_{0};
    std::atomic<std::uint64_t> bytesWritten_{0};
    std::atomic<bool> coalesce_{true};
    // Only touched inside cacheQueue_ blocks.
    std::optional<std::unordered_map<std::string, Words>> cache_;
    mutable dispatch::ConcurrentQueue cacheQueue_;
};

}  // namespace glimmora
