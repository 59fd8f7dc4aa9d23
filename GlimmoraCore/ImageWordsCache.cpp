#include "GlimmoraCore/ImageWordsCache.h"


#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "GlimmoraCore/ImageWordsCacheRecovery.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/reporting/UsageReporter.h"
#include "platform/text/Utf8.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/WholeFile.h"
#include "platform/files/XdgDirectories.h"

namespace glimmora {
namespace {

using Document = std::unordered_map<std::string, detail::PackedLines>;

// Reads the document as a stream of events straight into packed entries: a tree of the
// whole file would cost several times its size at every launch and leave the heap
// scattered with its freed nodes. Accepts the document only as a whole: any missing or
// mistyped member rejects it. Members other than "items" and "words" are skipped; of two
// equal keys the later counts.
class DocumentReader final : public nlohmann::json::json_sax_t {
public:
    std::optional<Document> read(const std::string& bytes) {
        if (!nlohmann::json::sax_parse(bytes, this) || !sawItems_) return std::nullopt;
        return std::move(document_);
    }

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return scalar(); }
    bool string(string_t& value) override {
        if (skipping_ == 0 && state_ == State::words) {
            lines_.add(value);
            return true;
        }
        return scalar();
    }

    bool start_object(std::size_t) override {
        if (skipping_ > 0 || expectingSkip()) return startSkip();
        switch (state_) {
            case State::start: state_ = State::root; return true;
            case State::itemsValue: state_ = State::items; document_.clear(); sawItems_ = true; return true;
            case State::itemValue: state_ = State::item; itemHasWords_ = false; return true;
            default: return false;
        }
    }
    bool end_object() override {
        if (skipping_ > 0) return endSkip();
        switch (state_) {
            case State::item:
                if (!itemHasWords_) return false;
                document_.insert_or_assign(std::move(itemKey_), std::move(itemLines_));
                itemKey_.clear();
                state_ = State::items;
                return true;
            case State::items: state_ = State::root; return true;
            case State::root: state_ = State::done; return true;
            default: return false;
        }
    }
    bool start_array(std::size_t) override {
        if (skipping_ > 0 || expectingSkip()) return startSkip();
        if (state_ != State::wordsValue) return false;
        state_ = State::words;
        return true;
    }
    bool end_array() override {
        if (skipping_ > 0) return endSkip();
        if (state_ != State::words) return false;
        itemLines_ = lines_.finish();
        itemHasWords_ = true;
        state_ = State::item;
        return true;
    }
    bool key(string_t& key) override {
        if (skipping_ > 0) return true;
        switch (state_) {
            case State::root: state_ = key == "items" ? State::itemsValue : State::rootOtherValue; return true;
            case State::items: itemKey_ = key; state_ = State::itemValue; return true;
            case State::item: state_ = key == "words" ? State::wordsValue : State::itemOtherValue; return true;
            default: return false;
        }
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class State {
        start,           // before the document
        root,            // inside the document, between members
        rootOtherValue,  // the value of a member other than "items": skipped
        itemsValue,      // the value of "items": an object
        items,           // inside "items", between entries
        itemValue,       // an entry's value: an object
        item,            // inside an entry, between members
        itemOtherValue,  // the value of a member other than "words": skipped
        wordsValue,      // the value of "words": an array
        words,           // inside "words": strings only
        done,
    };

    bool expectingSkip() const { return state_ == State::rootOtherValue || state_ == State::itemOtherValue; }
    void endOfSkippedValue() { state_ = state_ == State::rootOtherValue ? State::root : State::item; }
    bool startSkip() {
        ++skipping_;
        return true;
    }
    bool endSkip() {
        if (--skipping_ == 0) endOfSkippedValue();
        return true;
    }
    bool scalar() {
        if (skipping_ > 0) return true;
        if (!expectingSkip()) return false;
        endOfSkippedValue();
        return true;
    }

    State state_ = State::start;
    int skipping_ = 0;  // depth inside a skipped object or array
    bool sawItems_ = false;
    bool itemHasWords_ = false;
    std::string itemKey_;
    detail::PackedLines itemLines_;
    detail::PackedLines::Builder lines_;
    Document document_;
};

// The document as this cache writes it ({"items":{key:{"words":[...]},...}}, any
// whitespace), read in one pass without the general parser's events: at every launch a
// large folder's cache is read before any screenshot's words can be. Anything else (other
// members, other values, anything malformed) is left to DocumentReader, which decides.
class FastDocumentReader {
public:
    explicit FastDocumentReader(std::string_view bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    std::optional<Document> read() {
        Document document;
        if (!take('{') || !takeKey("items") || !take('{')) return std::nullopt;
        if (!take('}')) {
            for (;;) {
                if (!string(key_) || !take(':') || !take('{') || !takeKey("words") || !take('[')) return std::nullopt;
                if (!take(']')) {
                    for (;;) {
                        if (!string(text_)) return std::nullopt;
                        lines_.add(text_);
                        if (take(']')) break;
                        if (!take(',')) return std::nullopt;
                    }
                }
                if (!take('}')) return std::nullopt;
                document.insert_or_assign(key_, lines_.finish());
                if (take('}')) break;
                if (!take(',')) return std::nullopt;
            }
        }
        if (!take('}')) return std::nullopt;
        skipSpace();
        if (at_ != end_) return std::nullopt;
        return document;
    }

private:
    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }
    bool take(char c) {
        skipSpace();
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        return true;
    }
    bool takeKey(std::string_view expected) {
        return string(text_) && text_ == expected && take(':');
    }
    static int hexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool hex4(std::uint32_t& value) {
        if (end_ - at_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(*at_++);
            if (digit < 0) return false;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return true;
    }
    // A string literal, its escapes decoded; false on anything the general parser might
    // read differently (a control character, a lone surrogate, bytes that are not UTF-8).
    bool string(std::string& out) {
        out.clear();
        if (!take('"')) return false;
        bool ascii = true;
        for (;;) {
            const char* run = at_;
            while (at_ != end_ && *at_ != '"' && *at_ != '\\' && static_cast<unsigned char>(*at_) >= 0x20) {
                if (static_cast<unsigned char>(*at_) >= 0x80) ascii = false;
                ++at_;
            }
            out.append(run, static_cast<std::size_t>(at_ - run));
            if (at_ == end_ || static_cast<unsigned char>(*at_) < 0x20) return false;
            if (*at_++ == '"') break;
            if (at_ == end_) return false;
            switch (*at_++) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    std::uint32_t c = 0;
                    if (!hex4(c)) return false;
                    if (c >= 0xDC00 && c <= 0xDFFF) return false;
                    if (c >= 0xD800 && c <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
                        at_ += 2;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    }
                    text::appendUtf8(out, static_cast<char32_t>(c));
                    break;
                }
                default: return false;
            }
        }
        return ascii || text::isValidUtf8(out);
    }

    const char* at_;
    const char* const end_;
    std::string key_;
    std::string text_;
    detail::PackedLines::Builder lines_;
};

std::optional<Document> decode(const std::string& bytes) {
    if (auto document = FastDocumentReader(bytes).read()) return document;
    return DocumentReader().read(bytes);
}

constexpr std::int64_t kDocumentFrame = sizeof("{\"items\":{}}") - 1;

// Bytes of one entry as encode writes it (without the comma between entries).
std::int64_t encodedEntrySize(const std::string& key, const detail::PackedLines& lines) {
    std::string out;
    json::appendString(out, key);
    out += ":{\"words\":[";
    lines.forEach([&](std::string_view line) { json::appendString(out, line); });
    out += "]}";
    return static_cast<std::int64_t>(out.size() + (lines.empty() ? 0 : lines.size() - 1));
}

std::string encode(const Document& items) {
    std::string out;
    out.reserve(64 + items.size() * 256);
    out += "{\"items\":{";
    bool firstItem = true;
    for (const auto& [key, lines] : items) {
        if (!firstItem) out.push_back(',');
        firstItem = false;
        json::appendString(out, key);
        out += ":{\"words\":[";
        bool firstWord = true;
        lines.forEach([&](std::string_view line) {
            if (!firstWord) out.push_back(',');
            firstWord = false;
            json::appendString(out, line);
        });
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
    const std::optional<std::filesystem::path> base = files::cacheHome();
    if (!base) return std::nullopt;
    const std::filesystem::path folder = *base / "glimmora";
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

std::string ImageWordsCache::storedKey(std::string key) {
    // The file can only hold UTF-8, and the writer puts U+FFFD where a name has other
    // bytes; looking up by the same text is what lets such a file be found again.
    if (text::isValidUtf8(key)) return key;
    return text::sanitizeUtf8(key);
}

void ImageWordsCache::load() {
    // A killed writer's temporaries are ours to remove; nobody else writes here.
    files::removeStaleTemporaries(cacheFile_);
    files::StoredFileRead read = files::readStoredFile(cacheFile_);
    using Status = files::StoredFileRead::Status;
    if (read.status == Status::notRegular) {
        // A folder or a FIFO in the file's place would take every store (or block every
        // read): move it out of the way and start without a file.
        const auto aside = files::moveAside(cacheFile_);
        reporting::Reporting::record("words_cache_set_aside",
                                     {{"reason", std::string("not_a_file")}, {"moved", aside.has_value()}});
        cacheSize_ = 0;
        return;
    }
    if (read.status != Status::read) {
        cacheSize_ = 0;
        return;
    }
    cacheSize_ = static_cast<std::int64_t>(read.bytes.size());
    cache_ = decode(read.bytes);
    if (cache_) {
        // Worked out at the first change: every read waits for the load, and encoding a
        // large folder's entries to count their bytes would hold them all the longer.
        documentSizeKnown_ = false;
        return;
    }
    // Damaged: the file is kept as it was, beside the new one, and every entry that still
    // decodes is kept, so one bad byte costs one entry rather than every recognition.
    auto recovered = recoverWordsCacheEntries(read.bytes);
    read.bytes = std::string();
    const auto aside = files::moveAside(cacheFile_);
    cache_.emplace();
    documentSize_ = kDocumentFrame;
    for (auto& [key, words] : recovered) putEntry(key, std::move(words));
    reporting::Reporting::record("words_cache_set_aside",
                                 {{"reason", std::string("damaged")},
                                  {"moved", aside.has_value()},
                                  {"entries_kept", static_cast<std::int64_t>(cache_->size())}});
    cacheSize_ = documentSize_;
    // The kept entries are written at once: the moved file is no longer where a next
    // launch would look.
    if (aside) writeDocument();
}

void ImageWordsCache::knowDocumentSize() {
    if (documentSizeKnown_) return;
    documentSizeKnown_ = true;
    documentSize_ = kDocumentFrame;
    for (const auto& [key, words] : *cache_) documentSize_ += encodedEntrySize(key, words);
    if (!cache_->empty()) documentSize_ += static_cast<std::int64_t>(cache_->size()) - 1;
}

void ImageWordsCache::putEntry(const std::string& key, Words words) {
    knowDocumentSize();
    detail::PackedLines lines(words);
    const std::int64_t added = encodedEntrySize(key, lines);
    auto [it, inserted] = cache_->try_emplace(key);
    if (inserted) {
        if (cache_->size() > 1) documentSize_ += 1;  // the comma before it
    } else {
        documentSize_ -= encodedEntrySize(key, it->second);
    }
    documentSize_ += added;
    it->second = std::move(lines);
}

void ImageWordsCache::eraseEntry(std::unordered_map<std::string, detail::PackedLines>::iterator it) {
    knowDocumentSize();
    documentSize_ -= encodedEntrySize(it->first, it->second);
    cache_->erase(it);
    if (!cache_->empty()) documentSize_ -= 1;
}

std::optional<ImageWordsCache::Words> ImageWordsCache::readFromCache(const ImageFile& screenshot) const {
    return readFromCache(screenshot.cacheKey());
}

std::optional<ImageWordsCache::Words> ImageWordsCache::readFromCache(const std::string& rawKey) const {
    const std::string cacheKey = storedKey(rawKey);
    std::optional<Words> result;
    cacheQueue_.sync([&] {
        if (!cache_) return;
        if (auto it = cache_->find(cacheKey); it != cache_->end()) result = it->second.lines();
    });
    return result;
}

bool ImageWordsCache::readFromCache(const ImageFile& screenshot, LineBuffer& buffer) const {
    const std::string cacheKey = storedKey(screenshot.cacheKey());
    buffer.bytes.clear();
    buffer.lines.clear();
    bool found = false;
    // Lengths first (as views from the buffer's start), views once the buffer stops growing.
    cacheQueue_.sync([&] {
        if (!cache_) return;
        const auto it = cache_->find(cacheKey);
        if (it == cache_->end()) return;
        found = true;
        it->second.forEach([&](std::string_view line) {
            buffer.bytes.append(line);
            buffer.lines.emplace_back(nullptr, line.size());
        });
    });
    std::size_t at = 0;
    for (std::string_view& line : buffer.lines) {
        line = std::string_view(buffer.bytes).substr(at, line.size());
        at += line.size();
    }
    return found;
}

void ImageWordsCache::writeToCache(const ImageFile& screenshot, Words words) {
    writeToCache(screenshot.cacheKey(), std::move(words));
}

void ImageWordsCache::writeToCache(std::string cacheKey, Words words) {
    pendingStores_.fetch_add(1);
    cacheQueue_.asyncBarrier([this, key = storedKey(std::move(cacheKey)), words = std::move(words)]() mutable {
        const bool last = pendingStores_.fetch_sub(1) == 1;
        store(key, std::move(words), last || !coalesce_);
    });
}

void ImageWordsCache::store(const std::string& key, Words words, bool isLastPending) {
    if (!cache_) {
        cache_.emplace();
        documentSize_ = kDocumentFrame;
        documentSizeKnown_ = true;
    }
    putEntry(key, std::move(words));
    // The size is the document's as this store leaves it, whenever the file follows.
    cacheSize_ = documentSize_;
    dirty_ = true;
    scheduleWrite(isLastPending);
}

void ImageWordsCache::scheduleWrite(bool isLastPending) {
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
    const std::string bytes = cache_ ? encode(*cache_) : encode(Document{});
    cacheSize_ = static_cast<std::int64_t>(bytes.size());
    dirty_ = false;
    lastWrite_ = dispatch::Clock::now();
    writeFile(bytes);  // a failed write is ignored: the entry stays in memory
}

bool ImageWordsCache::writeFile(const std::string& bytes) {
    if (!files::writeFileAtomically(cacheFile_, bytes)) return false;
    fileWrites_.fetch_add(1);
    bytesWritten_.fetch_add(bytes.size());
    return true;
}

void ImageWordsCache::writeToCacheLater(dispatch::Clock::duration delay, std::string cacheKey, Words words,
                                        std::function<bool()> stillCurrent) {
    flushTimer_.asyncAfter(delay, [this, key = std::move(cacheKey), words = std::move(words),
                                   stillCurrent = std::move(stillCurrent)]() mutable {
        if (!stillCurrent || stillCurrent()) writeToCache(std::move(key), std::move(words));
    });
}

void ImageWordsCache::dropEntries(std::function<bool(const std::string& cacheKey)> shouldDrop) {
    pendingStores_.fetch_add(1);
    cacheQueue_.asyncBarrier([this, shouldDrop = std::move(shouldDrop)] {
        const bool last = pendingStores_.fetch_sub(1) == 1;
        if (!cache_) return;
        std::size_t dropped = 0;
        for (auto it = cache_->begin(); it != cache_->end();) {
            if (shouldDrop(it->first)) {
                auto gone = it++;
                eraseEntry(gone);
                ++dropped;
            } else {
                ++it;
            }
        }
        if (dropped == 0) return;
        cacheSize_ = documentSize_;
        dirty_ = true;
        scheduleWrite(last || !coalesce_);
    });
}

void ImageWordsCache::clear(std::function<void()> completion) {
    cacheQueue_.asyncBarrier([this, completion = std::move(completion)]() mutable {
        cache_.reset();
        documentSize_ = 0;
        documentSizeKnown_ = true;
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
