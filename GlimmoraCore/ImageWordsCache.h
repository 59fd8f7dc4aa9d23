#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "GlimmoraCore/ImageFile.h"
#include "GlimmoraCore/detail/PackedLines.h"
#include "platform/dispatch/Block.h"
#include "platform/dispatch/ConcurrentQueue.h"
#include "platform/dispatch/SerialQueue.h"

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
    // The stored lines, copied into a buffer the caller keeps from read to read (no
    // allocation per line); false, with the buffer empty, when there is no entry.
    struct LineBuffer {
        std::string bytes;
        std::vector<std::string_view> lines;  // into bytes, valid until the next read
    };
    bool readFromCache(const ImageFile& screenshot, LineBuffer& buffer) const;
    // Queues the store and returns at once.
    void writeToCache(const ImageFile& screenshot, Words words);
    void writeToCache(std::string cacheKey, Words words);
    // Stores words under cacheKey after delay, if stillCurrent() (called then, on a thread
    // of the cache) says the file is still the version they were recognised from; returns
    // at once. Pending ones are dropped when the cache goes away: their files are simply
    // recognised again.
    void writeToCacheLater(dispatch::Clock::duration delay, std::string cacheKey, Words words,
                           std::function<bool()> stillCurrent);
    // Queues the removal of every entry whose key shouldDrop accepts (called on the cache's
    // queue, once per key) and returns at once.
    void dropEntries(std::function<bool(const std::string& cacheKey)> shouldDrop);
    // Drops the document and deletes the file; completion then runs on the main queue.
    void clear(std::function<void()> completion);

    // Waits until every store and clear submitted so far has been applied, and the file
    // written.
    void waitUntilIdle();

    // While a large folder is first indexed, every recognised screenshot is a store, and
    // rewriting the whole file for each writes the square of its size. So a store whose
    // successor is already queued leaves the write to it, and the file is rewritten at
    // most once per minimum interval; the last store is always written (within the
    // interval, or at waitUntilIdle and destruction). A crash loses at most that
    // interval's entries, which are then simply recognised again.
    // Coalescing off writes on every store, only to measure what it saves.
    void setCoalescesWrites(bool coalesce) { coalesce_ = coalesce; }
    void setMinimumWriteInterval(dispatch::Clock::duration interval) { minimumWriteInterval_ = interval; }
    std::uint64_t fileWrites() const { return fileWrites_.load(); }
    std::uint64_t bytesWritten() const { return bytesWritten_.load(); }

    // The key as the file holds it: a key that is not UTF-8 gets U+FFFD for its other
    // bytes, as the writer writes it.
    static std::string storedKey(std::string key);

private:
    void load();
    void store(const std::string& key, Words words, bool isLastPending);
    void scheduleWrite(bool isLastPending);
    // Keep documentSize_ the byte count of encoding cache_.
    void knowDocumentSize();
    void putEntry(const std::string& key, Words words);
    void eraseEntry(std::unordered_map<std::string, detail::PackedLines>::iterator it);
    void writeDocument();
    bool writeFile(const std::string& bytes);

    const std::filesystem::path cacheFile_;
    MainExecutor mainExecutor_;
    std::atomic<std::int64_t> cacheSize_{0};
    std::atomic<std::uint64_t> pendingStores_{0};
    std::atomic<std::uint64_t> fileWrites_{0};
    std::atomic<std::uint64_t> bytesWritten_{0};
    std::atomic<bool> coalesce_{true};
    std::atomic<dispatch::Clock::duration> minimumWriteInterval_{std::chrono::seconds(2)};
    // Only touched inside cacheQueue_ blocks.
    // Each entry's lines packed in one block: a large folder's cache stays small in memory.
    std::optional<std::unordered_map<std::string, detail::PackedLines>> cache_;
    std::int64_t documentSize_ = 0;  // bytes of cache_ encoded, kept up to date per entry
    bool documentSizeKnown_ = true;  // false from a load until the first change needs it
    bool dirty_ = false;  // the document has entries the file does not
    bool flushScheduled_ = false;
    dispatch::Clock::time_point lastWrite_{};
    mutable dispatch::ConcurrentQueue cacheQueue_;
    // Declared last so that it goes first: no deferred write is submitted to a queue
    // that is already gone.
    dispatch::SerialQueue flushTimer_{"com.korvane.glimmora.cache_flush"};
};

}  // namespace glimmora
