#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "GlimmoraCore/CollectionDifference.h"
#include "GlimmoraCore/Indexer.h"
#include "library/Directory.h"
#include "library/NewScreenShot.h"
#include "library/SharedScreenshots.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/filewatch/FolderWatch.h"
#include "platform/reactive/Cancellable.h"
#include "platform/reactive/PassthroughSubject.h"
#include "platform/reactive/CurrentValueSubject.h"
#include "platform/reactive/Scheduler.h"

namespace glimmora {

// One watched folder as a live, searchable list of screenshots: listed 200 ms after the
// last change to an image file (and at most 2 s after the first, however often changes
// come), newest first; what changed since the previous list goes to the folder's own
// indexer; the list is published on the main thread. Once the first list is indexed, the
// words cache forgets the files of this folder that are no longer there.
class DirectoryDataSource : public std::enable_shared_from_this<DirectoryDataSource> {
    struct PrivateTag {};

public:
    // Shared, never changed once published.
    using ScreenshotList = std::optional<SharedScreenshots>;
    using ScreenshotIndexer = Indexer<NewScreenShot>;

    // Indexing progress of the folder's first listing.
    struct Progress {
        double progress = 1.0;
        bool isFinished = true;
        bool operator==(const Progress&) const = default;
    };

    struct Options {
        // How the indexer is made (processors, taggers, date detector); tests use fakes.
        ScreenshotIndexer::Options indexer;
        // The quiet time before a listing.
        dispatch::Clock::duration debounce = std::chrono::milliseconds(200);
        // The longest a change waits for its listing while changes keep coming.
        dispatch::Clock::duration maximumListingDelay = std::chrono::seconds(2);
    };

    // On the main thread. Neither watches nor lists until startWatching.
    static std::shared_ptr<DirectoryDataSource> create(const Directory& directory, bool fastIndexing);
    static std::shared_ptr<DirectoryDataSource> create(const Directory& directory, bool fastIndexing,
                                                       Options options);
    DirectoryDataSource(PrivateTag, const Directory& directory, bool fastIndexing, Options options);
    ~DirectoryDataSource();

    // On the main thread, once. A folder that cannot be read or watched is neither watched
    // nor listed, and screenshots stays absent.
    void startWatching();
    // Cancels the watch and pauses the indexer: nothing queued starts, nothing more is
    // published. The owner then drops the instance.
    void stop();

    // Never on the main thread. Best match first; records "search_query".
    std::vector<NewScreenShot> search(std::string_view text);

    // Absent until the first list; set on the main thread only.
    const reactive::Published<ScreenshotList>& screenshots() const { return screenshots_; }
    ScreenshotIndexer& indexer() { return *indexer_; }
    // The indexer's progress and finished flag as one value.
    reactive::Publisher<Progress> progress() const;
    const std::string& directoryPath() const { return directoryPath_; }
    bool isWatching() const { return watch_ != nullptr; }

    // The folder's path on disk: a leading "~" expanded, then percent-decoded to bytes
    // (which need not be UTF-8); absent when an escape is malformed.
    std::optional<std::string> folderPath() const;

    // By identity: insertions in new-list order, removals in old-list order; an element in
    // both lists is unchanged, wherever it moved.
    static CollectionDifference<NewScreenShot> difference(const std::vector<NewScreenShot>& previous,
                                                          const std::vector<NewScreenShot>& next);

private:
    struct Unit {};
    void setUpPipeline();
    void requestScan();
    void listingDue(std::uint64_t generation);
    void forgetVanishedFiles(const std::vector<NewScreenShot>& list);
    void indexDifference(const std::vector<NewScreenShot>& next, const ScreenshotList& previous);
    void publishScreenshots(std::vector<NewScreenShot> list);

    reactive::Published<ScreenshotList> screenshots_{std::nullopt};
    reactive::PassthroughSubject<Unit> subject_;
    const std::string directoryPath_;
    std::shared_ptr<ScreenshotIndexer> indexer_;
    std::unique_ptr<filewatch::FolderWatch> watch_;
    const dispatch::Clock::duration debounce_;
    const dispatch::Clock::duration maximumListingDelay_;
    // The pending listing: the latest request's generation and when the first change it
    // answers came. Main thread and folder queue.
    std::mutex scanMutex_;
    std::uint64_t scanGeneration_ = 0;
    std::optional<dispatch::Clock::time_point> firstChange_;
    std::atomic<bool> vanishedForgotten_{false};
    std::atomic<bool> stopped_{false};
    // Declared before the subscriptions so that they go first.
    dispatch::SerialQueue backgroundQueue_{"com.korvane.glimmora.directory_data_source"};
    reactive::SerialQueueScheduler backgroundScheduler_{backgroundQueue_};
    std::vector<reactive::Cancellable> cancellables_;
};

}  // namespace glimmora
