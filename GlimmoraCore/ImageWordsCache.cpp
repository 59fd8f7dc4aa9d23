#include "GlimmoraCore/ImageWordsCache.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/encoding/JsonWriter.h"
#include "platform/dispatch/MainQueue.h"

namespace glimmora {
namespace {

std::optional<std::filesystem::path> homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home);
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
        return std::filesystem::path(pw->pw_dir);
    }
    return std::nullopt;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(buffer).str();
}

// Accepts the document only as a whole: any missing or mistyped member rejects it.
std::optional<std::unordered_map<std::string, ImageWordsCache::Words>> decode(const std::string& bytes) {
    nlohmann::json document = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) return std::nullopt;
    const auto items = document.find("items");
    if (items == document.end() || !items->is_object()) return std::nullopt;
    std::unordered_map<std::string, ImageWordsCache::Words> result;
    result.reserve(items->size());
    for (const auto& [key, item] : items->items()) {
        if (!item.is_object()) return std::nullopt;
        const auto words = item.find("words");
        if (words == item.end() || !words->is_array()) return std::nullopt;
        ImageWordsCache::Words lines;
        lines.reserve(words->size());
        for (const auto& word : *words) {
            if (!word.is_string()) return std::nullopt;
            lines.push_back(word.get<std::string>());
        }
        result.emplace(key, std::move(lines));
    }
    return result;
}

std::string encode(const std::unordered_map<std::string, ImageWordsCache::Words>& items) {
    std::string out;
    out.reserve(64 + items.size() * 256);
    out += "{\"items\":{";
    bool firstItem = true;
    for (const auto& [key, words] : items) {
        if (!firstItem) out.push_back(',');
        firstItem = false;
        json::appendString(out, key);
        out += ":{\"words\":[";
        bool firstWord = true;
        for (const auto& word : words) {
            if (!firstWord) out.push_back(',');
            firstWord = false;
            json::appendString(out, word);
        }
        out += "]}";
    }
    out += "}}";
    return out;
}

std::mutex sharedMutex;
std::shared_ptr<ImageWordsCache>& sharedSlot() {
    static std::shared_ptr<ImageWordsCache> slot;
    return slot;
}
bool sharedMade = false;

}  // namespace

ImageWordsCache::ImageWordsCache(std::filesystem::path cacheFile, MainExecutor mainExecutor)
    : cacheFile_(std::move(cacheFile)),
      mainExecutor_(mainExecutor ? std::move(mainExecutor) : MainExecutor([](dispatch::Block b) { dispatch::MainQueue::async(std::move(b)); })),
      cacheQueue_("com.korvane.glimmora.cache_queue") {
    std::error_code ec;
    std::filesystem::create_directories(cacheFile_.parent_path(), ec);
    // The load is the first barrier, so every read submitted after creation sees it.
    cacheQueue_.asyncBarrier([this] { load(); });
}

ImageWordsCache::~ImageWordsCache() { waitUntilIdle(); }

std::optional<std::filesystem::path> ImageWordsCache::defaultCacheFile() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (auto home = homeDirectory()) {
        base = *home / ".cache";
    } else {
        return std::nullopt;
    }
    const std::filesystem::path folder = base / "glimmora";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
    return folder / "imageTagCache";
}

std::shared_ptr<ImageWordsCache> ImageWordsCache::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedMade) {
        sharedMade = true;
        if (auto file = defaultCacheFile()) {
            sharedSlot() = std::make_shared<ImageWordsCache>(*file);
        }
    }
    return sharedSlot();
}

void ImageWordsCache::setShared(std::shared_ptr<ImageWordsCache> cache) {
    std::lock_guard lock(sharedMutex);
    sharedMade = true;
    sharedSlot() = std::move(cache);
}

void ImageWordsCache::load() {
    auto bytes = readWholeFile(cacheFile_);
    if (!bytes) {
        cacheSize_ = 0;
        return;
    }
    cacheSize_ = static_cast<std::int64_t>(bytes->size());
    cache_ = decode(*bytes);
}

std::optional<ImageWordsCache::Words> ImageWordsCache::readFromCache(const ImageFile& screenshot) const {
    return readFromCache(screenshot.cacheKey());
}

std::optional<ImageWordsCache::Words> ImageWordsCache::readFromCache(const std::string& cacheKey) const {
    std::optional<Words> result;
    cacheQueue_.sync([&] {
        if (!cache_) return;
        if (auto it = cache_->find(cacheKey); it != cache_->end()) result = it->second;
    });
    return result;
}

void ImageWordsCache::writeToCache(const ImageFile& screenshot, Words words) {
    writeToCache(screenshot.cacheKey(), std::move(words));
}

void ImageWordsCache::writeToCache(std::string cacheKey, Words words) {
    pendingStores_.fetch_add(1);
    cacheQueue_.asyncBarrier([this, key = std::move(cacheKey), words = std::move(words)]() mutable {
        const bool last = pendingStores_.fetch_sub(1) == 1;
        store(key, std::move(words), last || !coalesce_);
    });
}

void ImageWordsCache::store(const std::string& key, Words words, bool isLastPending) {
    if (!cache_) cache_.emplace();
    (*cache_)[key] = std::move(words);
    dirty_ = true;
    if (!coalesce_) {
        writeDocument();
        return;
    }
    if (!isLastPending) return;  // the store queued behind this one writes
    const auto interval = minimumWriteInterval_.load();
    const auto sinceLastWrite = dispatch::Clock::now() - lastWrite_;
    if (lastWrite_ == dispatch::Clock::time_point{} || sinceLastWrite >= interval) {
        writeDocument();
    } else if (!flushScheduled_) {
        flushScheduled_ = true;
        flushTimer_.asyncAfter(interval - sinceLastWrite, [this] {
            cacheQueue_.asyncBarrier([this] {
                flushScheduled_ = false;
                if (dirty_) writeDocument();
            });
        });
    }
}

void ImageWordsCache::writeDocument() {
    const std::string bytes = encode(cache_ ? *cache_ : std::unordered_map<std::string, Words>{});
    cacheSize_ = static_cast<std::int64_t>(bytes.size());
    dirty_ = false;
    lastWrite_ = dispatch::Clock::now();
    writeFile(bytes);  // a failed write is ignored: the entry stays in memory
}

bool ImageWordsCache::writeFile(const std::string& bytes) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path temp = cacheFile_.parent_path() /
        (cacheFile_.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // The data must be on disk before the rename makes it the cache file.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), cacheFile_.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    fileWrites_.fetch_add(1);
    bytesWritten_.fetch_add(bytes.size());
    return true;
}

void ImageWordsCache::clear(std::function<void()> completion) {
    cacheQueue_.asyncBarrier([this, completion = std::move(completion)]() mutable {
        cache_.reset();
        dirty_ = false;
        cacheSize_ = 0;
        std::error_code ec;
        std::filesystem::remove(cacheFile_, ec);
        if (completion) mainExecutor_(std::move(completion));
    });
}

void ImageWordsCache::waitUntilIdle() {
    // Runs after every barrier submitted before it, and writes what a deferred write
    // still owes the file.
    cacheQueue_.syncBarrier([this] {
        if (dirty_) writeDocument();
    });
}

}  // namespace glimmora
