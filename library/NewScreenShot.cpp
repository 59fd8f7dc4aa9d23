/*
 * Turns one image file into an immutable shared record and its searchable words. A request for
 * words first tries the shared words cache; on a miss it recognises the text, hands the strings to
 * the word processor and stores them only once the file has settled. Settling matters because the
 * cache key drops fractions of a second while equality keeps them, so two versions saved within
 * one second are different items with the same key. Each storing decision therefore compares the
 * recognised time and size with a fresh reading of the file.
 */
#include "library/NewScreenShot.h"

#include <cstdio>

#include "GlimmoraCore/TextExtractor.h"
#include "GlimmoraCore/ImageWordsCache.h"
#include "GlimmoraCore/WordProcessor.h"
#include "library/FolderListing.h"

namespace glimmora {

namespace {

// Path and modification time, as equality compares them.
std::size_t hashOf(const std::string& path, FileTime modifyDate) {
    const std::size_t h = std::hash<std::string>{}(path);
    const auto ticks = modifyDate.time_since_epoch().count();
    // Mixes the time into the path's hash so that versions of one path normally hash apart; the
    // unsigned sum may wrap, which is well defined.
    return h ^ (std::hash<long long>{}(static_cast<long long>(ticks)) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

}  // namespace

NewScreenShot::NewScreenShot(std::string path, FileTime createDate, FileTime modifyDate, std::uint64_t fileSize) {
    auto data = std::make_shared<Data>();
    // "/home/a/s.png" gives "s.png"; a path without a slash is its own file name.
    const auto slash = path.find_last_of('/');
    data->fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    data->hash = hashOf(path, modifyDate);
    // Moved only now, because the file name and the hash above still read path.
    data->path = std::move(path);
    data->createDate = createDate;
    data->modifyDate = modifyDate;
    data->fileSize = fileSize;
    data_ = std::move(data);
}

const std::string& NewScreenShot::empty() {
    // path() and fileName() return references even for a handle without a record, so this text
    // must outlive every call.
    static const std::string none;
    return none;
}

std::string utcKeyTimestamp(FileTime t) {
    using namespace std::chrono;
    // Flooring keeps the time of day non-negative before 1970 too: half a second before the epoch
    // becomes 1969-12-31 23:59:59, where truncation would give 1970-01-01 00:00:00.
    const auto seconds = floor<std::chrono::seconds>(t);
    const auto days = floor<std::chrono::days>(seconds);
    const year_month_day ymd{days};
    const hh_mm_ss hms{seconds - days};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d +0000", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buffer;
}

CacheStoreDecision cacheStoreDecision(FileTime recognisedModifyDate, std::uint64_t recognisedSize,
                                      const std::optional<std::pair<FileTime, std::uint64_t>>& current, FileTime now) {
    using namespace std::chrono;
    // Comparing the size as well catches a rewrite that kept the modification time. The empty
    // decision returned here means never.
    if (!current || current->first != recognisedModifyDate || current->second != recognisedSize) return {};
    // A file modified at 10:00:05.3 settles at 10:00:06.0, so at 10:00:05.9 the answer is later
    // with a delay of 0.1 s. One stamped exactly 10:00:05.0 also waits until 10:00:06.0, as that
    // whole second shares one key.
    const FileTime settled = floor<seconds>(recognisedModifyDate) + seconds(1);
    if (now >= settled) return {CacheStoreTime::now, {}};
    // A file stamped far ahead of this clock is not waited for: it is recognised again
    // at the next launch instead.
    if (settled - now > seconds(5)) return {};
    return {CacheStoreTime::later, settled - now};
}

namespace {

std::optional<std::pair<FileTime, std::uint64_t>> currentVersion(const std::string& path) {
    const auto now = makeScreenshot(path);
    if (!now) return std::nullopt;
    return std::make_pair(now->modifyDate(), now->fileSize());
}

}  // namespace

std::string NewScreenShot::cacheKey() const { return path() + utcKeyTimestamp(modifyDate()); }

void NewScreenShot::searchableRepresentation(const IndexContext& context, text::WordTokenizer& tokenizer,
                                             const std::function<void(double)>& progress,
                                             const std::function<void(SearchableRepresentation)>& completion) const {
    // Capturing completion by reference relies on searchableWordList calling back before it
    // returns.
    searchableWordList(context, tokenizer, progress, [&](SearchableRepresentation representation) {
        representation.unpackWords();
        completion(std::move(representation));
    });
}

void NewScreenShot::searchableWordList(const IndexContext& context, text::WordTokenizer& tokenizer,
                                       const std::function<void(double)>& progress,
                                       const std::function<void(SearchableRepresentation)>& completion) const {
    const std::shared_ptr<ImageWordsCache> cache = ImageWordsCache::shared();
    if (cache) {
        // Reused by every screenshot this thread reads from the cache.
        thread_local ImageWordsCache::LineBuffer cached;
        const bool found = cache->readFromCache(*this, cached);
        // A hit returns without starting recognition, and progress is not called on this path.
        if (found) {
            SearchableRepresentation representation = WordProcessor::handleWordList(cached.lines, tokenizer, context);
            // A screenshot of a whole document would keep its text here otherwise.
            if (cached.bytes.capacity() > (std::size_t{1} << 20)) cached = {};
            completion(std::move(representation));
            return;
        }
    }
    findText(*this, progress, [&](const TextExtractor& extract) {
        std::vector<std::string> strings = extract(2, 0.5f);
        // The second attempt runs only when the first found nothing at all; a short first result
        // is kept as it is.
        if (strings.empty()) strings = extract(1, 0.0f);
        // A file caught half-written, or a machine without the language data, must be
        // recognised again next time rather than stay without words for ever.
        if (cache && !extract.failed()) storeOnceSettled(*cache, strings);
        // These views point into strings, which must stay alive and unchanged until handleWordList
        // returns.
        const std::vector<std::string_view> lines(strings.begin(), strings.end());
        completion(WordProcessor::handleWordList(lines, tokenizer, context));
    });
}

void NewScreenShot::storeOnceSettled(ImageWordsCache& cache, const std::vector<std::string>& strings) const {
    // The file is read again here because it may have been changed or removed while recognition
    // ran.
    const auto decision =
        cacheStoreDecision(modifyDate(), fileSize(), currentVersion(path()), std::chrono::system_clock::now());
    switch (decision.when) {
        case CacheStoreTime::now: cache.writeToCache(*this, strings); break;
        case CacheStoreTime::later:
            // The check captures path, time and size by value, so it does not depend on this
            // handle still existing. It repeats the whole decision with a new reading of the file
            // and a new clock time, so a version replaced during the wait is refused.
            cache.writeToCacheLater(std::chrono::duration_cast<dispatch::Clock::duration>(decision.delay), cacheKey(),
                                    strings, [path = path(), modified = modifyDate(), size = fileSize()] {
                                        return cacheStoreDecision(modified, size, currentVersion(path),
                                                                  std::chrono::system_clock::now())
                                                   .when == CacheStoreTime::now;
                                    });
            break;
        case CacheStoreTime::never: break;
    }
}

}  // namespace glimmora
