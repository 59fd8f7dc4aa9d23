#include "library/DirectoryDataSource.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "GlimmoraCore/ImageWordsCache.h"
#include "library/FolderListing.h"
#include "platform/encoding/PercentEncoding.h"
#include "platform/files/XdgDirectories.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/memory/FreedMemory.h"
#include "platform/reactive/CombineLatest.h"
#include "platform/reactive/Zip.h"
#include "platform/reporting/UsageReporter.h"

namespace glimmora {

std::shared_ptr<DirectoryDataSource> DirectoryDataSource::create(const Directory& directory, bool fastIndexing) {
    return create(directory, fastIndexing, Options{});
}

std::shared_ptr<DirectoryDataSource> DirectoryDataSource::create(const Directory& directory, bool fastIndexing,
                                                                 Options options) {
    auto source = std::make_shared<DirectoryDataSource>(PrivateTag{}, directory, fastIndexing, std::move(options));
    source->setUpPipeline();
    return source;
}

namespace {

// The file's extension, lowercased, without the dot: what a failure report may say about
// the file. Its name stays on the machine.
std::string extensionOf(const std::string& fileName) {
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

// Equal scores would come in the order the items were first filed, which parallel
// recognition makes arbitrary; the folder's order (newest first) decides between them
// instead, and the path between files of the same time, so that the same folder gives the
// same grid.
bool comesFirstInFolder(const NewScreenShot& a, const NewScreenShot& b) {
    if (a.modifyDate() != b.modifyDate()) return a.modifyDate() > b.modifyDate();
    return a.path() < b.path();
}

DirectoryDataSource::ScreenshotIndexer::Options indexerOptions(DirectoryDataSource::ScreenshotIndexer::Options options) {
    if (!options.tieOrder) options.tieOrder = &comesFirstInFolder;
    if (!options.itemFailed) {
        options.itemFailed = [](const NewScreenShot& screenshot) {
            reporting::Reporting::record("indexing_item_failed", {{"file_extension", extensionOf(screenshot.fileName())}});
        };
    }
    return options;
}

}  // namespace

DirectoryDataSource::DirectoryDataSource(PrivateTag, const Directory& directory, bool fastIndexing, Options options)
    : directoryPath_(directory.path),
      indexer_(ScreenshotIndexer::create(fastIndexing ? IndexSpeed::fast : IndexSpeed::standard,
                                         indexerOptions(std::move(options.indexer)))),
      debounce_(options.debounce),
      maximumListingDelay_(options.maximumListingDelay) {}

DirectoryDataSource::~DirectoryDataSource() {
    stopped_ = true;
    cancellables_.clear();
    watch_.reset();
}

std::optional<std::string> DirectoryDataSource::folderPath() const {
    std::string text = directoryPath_;
    // Saved paths are absolute, so only a leading "~" can mean the home folder; one inside
    // a folder name is part of that name.
    if (!text.empty() && text.front() == '~' && (text.size() == 1 || text[1] == '/')) {
        if (const auto home = files::homeDirectory()) text = home->string() + text.substr(1);
    }
    // Linux file names are bytes: a folder whose name is not UTF-8 is still a folder.
    return percentDecodeBytes(text);
}

void DirectoryDataSource::setUpPipeline() {
    std::weak_ptr<DirectoryDataSource> weak = weak_from_this();
    const reactive::Publisher<std::vector<NewScreenShot>> lists =
        subject_.publisher()
            .compactMap([weak](const Unit&) -> std::optional<std::vector<NewScreenShot>> {
                auto self = weak.lock();
                if (!self || self->stopped_) return std::nullopt;
                auto folder = self->folderPath();
                if (!folder) return std::nullopt;
                return makeScreenshots(listImageFiles(*folder));
            })
            .share();

    // Each list meets the list published before it: the first one meets the absent value.
    cancellables_.push_back(reactive::zip(lists, screenshots_.publisher()).sink([weak](const auto& pair) {
        if (auto self = weak.lock()) self->indexDifference(std::get<0>(pair), std::get<1>(pair));
    }));
    cancellables_.push_back(
        lists.receiveOn(reactive::MainQueueScheduler::shared()).sink([weak](const std::vector<NewScreenShot>& list) {
            if (auto self = weak.lock()) self->publishScreenshots(list);
        }));
}

void DirectoryDataSource::startWatching() {
    dispatch::preconditionOnMainThread();
    const auto folder = folderPath();
    if (!folder) return;
    indexer_->resume();
    std::weak_ptr<DirectoryDataSource> weak = weak_from_this();
    watch_ = filewatch::FolderWatch::start(
        *folder,
        [weak] {
            if (auto self = weak.lock()) self->requestScan();
        },
        // A log written every moment beside the screenshots must not hold their listing.
        [](std::string_view name) { return isImageFileName(name); });
    if (!watch_) return;
    dispatch::MainQueue::async([self = shared_from_this()] { self->requestScan(); });
}

void DirectoryDataSource::stop() {
    stopped_ = true;
    watch_.reset();
    indexer_->pause();
}

void DirectoryDataSource::requestScan() {
    if (stopped_) return;
    // Quiet time after the last change, but no more than the maximum after the first:
    // a folder that never stays quiet is still listed.
    const auto now = dispatch::Clock::now();
    std::uint64_t generation;
    dispatch::Clock::time_point due;
    {
        std::lock_guard lock(scanMutex_);
        if (!firstChange_) firstChange_ = now;
        generation = ++scanGeneration_;
        due = std::min(now + debounce_, *firstChange_ + maximumListingDelay_);
    }
    std::weak_ptr<DirectoryDataSource> weak = weak_from_this();
    backgroundQueue_.asyncAfter(due - now, [weak, generation] {
        if (auto self = weak.lock()) self->listingDue(generation);
    });
}

void DirectoryDataSource::listingDue(std::uint64_t generation) {
    {
        std::lock_guard lock(scanMutex_);
        if (generation != scanGeneration_) return;  // a later request answers
        firstChange_.reset();
    }
    if (!stopped_) subject_.send(Unit{});
}

void DirectoryDataSource::forgetVanishedFiles(const std::vector<NewScreenShot>& list) {
    const auto cache = ImageWordsCache::shared();
    const auto folder = folderPath();
    // A listing of a folder that could not be read is empty, not a folder emptied.
    if (!cache || !folder || ::access(folder->c_str(), R_OK | X_OK) != 0) return;
    std::string prefix = *folder;
    if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');
    prefix = ImageWordsCache::storedKey(std::move(prefix));
    auto present = std::make_shared<std::unordered_set<std::string>>();
    for (const auto& shot : list) present->insert(ImageWordsCache::storedKey(shot.cacheKey()));
    const std::size_t timestampLength = utcKeyTimestamp(FileTime{}).size();
    // Only this folder's own files: a saved folder inside it keeps its entries.
    cache->dropEntries([prefix, present, timestampLength](const std::string& key) {
        if (key.size() < prefix.size() + timestampLength || key.compare(0, prefix.size(), prefix) != 0) return false;
        const std::string_view name = std::string_view(key).substr(prefix.size(), key.size() - prefix.size() - timestampLength);
        if (name.empty() || name.find('/') != std::string_view::npos) return false;
        return !present->contains(key);
    });
}

CollectionDifference<NewScreenShot> DirectoryDataSource::difference(const std::vector<NewScreenShot>& previous,
                                                                    const std::vector<NewScreenShot>& next) {
    CollectionDifference<NewScreenShot> diff;
    // The first listing meets no list: a large folder's hundred thousand entries need not
    // be hashed for that.
    if (previous.empty() || next.empty()) {
        diff.insertions = next;
        diff.removals = previous;
        return diff;
    }
    const std::unordered_set<NewScreenShot> before(previous.begin(), previous.end());
    const std::unordered_set<NewScreenShot> after(next.begin(), next.end());
    for (const auto& shot : next) {
        if (!before.count(shot)) diff.insertions.push_back(shot);
    }
    for (const auto& shot : previous) {
        if (!after.count(shot)) diff.removals.push_back(shot);
    }
    return diff;
}

void DirectoryDataSource::indexDifference(const std::vector<NewScreenShot>& next, const ScreenshotList& previous) {
    if (stopped_) return;
    static const std::vector<NewScreenShot> none;
    std::weak_ptr<DirectoryDataSource> weak = weak_from_this();
    indexer_->indexItems(difference(previous ? previous->items() : none, next), [weak, next](double seconds) {
        // The first list is the whole folder as it is: cache entries of its files that are
        // not in it belong to files deleted or changed since.
        if (auto self = weak.lock(); self && !self->vanishedForgotten_.exchange(true)) self->forgetVanishedFiles(next);
        reporting::Reporting::record("indexing_finished", {{"total_time", seconds}});
        // A batch leaves behind the freed words, lines and images of its items.
        memory::returnFreedMemoryToSystem();
    });
}

void DirectoryDataSource::publishScreenshots(std::vector<NewScreenShot> list) {
    if (stopped_) return;
    screenshots_.send(std::move(list));
}

std::vector<NewScreenShot> DirectoryDataSource::search(std::string_view text) {
    dispatch::preconditionNotOnMainThread();
    // Equal scores already come in the folder's order (the indexer's tie order).
    std::vector<NewScreenShot> results = indexer_->query(text);
    reporting::Reporting::record("search_query", {{"results_count", static_cast<std::int64_t>(results.size())},
                                                  {"search_term", std::string(text)}});
    return results;
}

reactive::Publisher<DirectoryDataSource::Progress> DirectoryDataSource::progress() const {
    return reactive::combineLatest(indexer_->totalProgress().publisher(), indexer_->isFinished().publisher())
        .map([](const auto& pair) { return Progress{std::get<0>(pair), std::get<1>(pair)}; });
}

}  // namespace glimmora
