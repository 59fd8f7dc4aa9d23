// Milliseconds from the end of the typing pause (the moment the search text's quiet period
// ends and the text goes to the search queue) until the search window's grid holds the
// results and has laid out the cells in view, over a folder of screenshots whose lines are
// all in the words cache; and the resident memory of the process with the window shown.
// The window is the application's own controller over the real model, on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
// Usage: typing_bench --corpus DIR [--count N] [--runs R] [--workers W]
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GlimmoraCore/ImageWordsCache.h"
#include "library/DirectoryDataSource.h"
#include "library/FolderListing.h"
#include "library/GlimmoraDataSource.h"
#include "bench/ScreenshotFolderFixture.h"
#include "library/GlimmoraDataSourceHelper.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/qt/QtMainQueueExecutor.h"
#include "platform/reactive/Scheduler.h"
#include "platform/screencapture/ScreenshotToolSettings.h"
#include "platform/thumbnails/QtThumbnailGenerator.h"
#include "shell/app/GlimmoraApplication.h"
#include "shell/app/MainWindowController.h"
#include "shell/app/SearchWindowStatus.h"
#include "shell/views/MainWindowView.h"
#include "shell/views/ResultsGridView.h"
#include "shell/views/SearchHeaderView.h"

namespace fs = std::filesystem;
using namespace glimmora;
using namespace glimmora::bench;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The main queue's scheduler, noting when each timed block runs. The search text's quiet
// period is its only timed work, so the last block run is the moment the debounced text
// went to the search queue (blocks of superseded texts are due earlier).
class FireTimingScheduler final : public reactive::Scheduler {
public:
    void schedule(reactive::Block block) override { reactive::MainQueueScheduler::shared().schedule(std::move(block)); }
    void scheduleAfter(reactive::Clock::duration delay, reactive::Block block) override {
        reactive::MainQueueScheduler::shared().scheduleAfter(delay, [this, block = std::move(block)] {
            lastFire_ = SteadyClock::now();
            block();
        });
    }
    reactive::Clock::time_point now() const override { return reactive::MainQueueScheduler::shared().now(); }

    SteadyClock::time_point lastFire() const { return lastFire_; }

private:
    SteadyClock::time_point lastFire_{};  // main thread only
};

// Runs the Qt event loop (and with it the main queue) until predicate() holds; polls after
// every pass over the pending events, so the moment it turns true is seen within one pass.
bool pumpUntil(const std::function<bool()>& predicate, SteadyClock::duration timeout) {
    const auto deadline = SteadyClock::now() + timeout;
    while (!predicate()) {
        if (SteadyClock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

void pumpFor(SteadyClock::duration duration) {
    const auto until = SteadyClock::now() + duration;
    pumpUntil([&] { return SteadyClock::now() >= until; }, duration + std::chrono::seconds(1));
}

struct Query {
    const char* kind;
    std::string text;
};

struct Figures {
    double median = 0;
    double max = 0;
};

Figures figures(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.back()};
}

double milliseconds(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    fs::path corpusDir;
    int count = 10000;
    int runs = 20;
    int workers = 8;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--corpus") corpusDir = argv[i + 1];
        else if (flag == "--count") count = std::atoi(argv[i + 1]);
        else if (flag == "--runs") runs = std::atoi(argv[i + 1]);
        else if (flag == "--workers") workers = std::atoi(argv[i + 1]);
    }
    if (corpusDir.empty() || count <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: typing_bench --corpus DIR [--count N] [--runs R] [--workers W]\n");
        return 2;
    }
    const Corpus corpus = loadCorpus(corpusDir);
    if (corpus.images.empty()) {
        std::fprintf(stderr, "no images in %s\n", corpusDir.c_str());
        return 1;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    char appName[] = "typing_bench";
    char* appArgv[] = {appName, nullptr};
    GlimmoraApplication app(appArgc, appArgv);
    qt::QtMainQueueExecutor executor;
    dispatch::MainQueue::setExecutor(&executor);
    const double rssAtStart = residentMegabytes();

    // A folder of links to the corpus images, every one of them already in the words cache.
    const fs::path work = fs::temp_directory_path() / ("glimmora-typing-bench-" + std::to_string(::getpid()));
    const fs::path folder = work / "Screenshots";
    makeScreenshotFolder(corpus, folder, count);
    const fs::path cacheFile = work / "imageTagCache";
    seedWordsCache(corpus, folder, count, cacheFile);
    ImageWordsCache::setShared(std::make_shared<ImageWordsCache>(cacheFile));

    // The user's own settings stay untouched.
    auto defaults = defaults::UserDefaults::inMemory();
    defaults::UserDefaults::setStandard(defaults);
    auto toolSettings = screencapture::StoredScreenshotToolSettings::inMemory();
    screencapture::ScreenshotToolSettings::setShared(toolSettings);

    // Written on the search queue, read on the main thread once the grid shows the results.
    std::atomic<long long> lastSearchNanoseconds{0};
    std::atomic<SteadyClock::rep> lastSearchEnd{0};
    FireTimingScheduler debounceScheduler;
    int result = 0;
    {
        GlimmoraDataSource::Collaborators collaborators;
        collaborators.defaults = defaults;
        collaborators.screenshotToolSettings = toolSettings;
        collaborators.thumbnailGenerator = std::make_shared<thumbnails::QtThumbnailGenerator>();
        DirectoryDataSource::Options directoryOptions;
        directoryOptions.indexer.processorCount = workers;
        collaborators.directoryOptions = directoryOptions;
        GlimmoraDataSourceHelper helper(std::move(collaborators));
        GlimmoraDataSource& model = helper.dataSource();

        MainWindowController::Options options;
        options.defaults = defaults;
        options.bindings.debounceScheduler = &debounceScheduler;
        options.bindings.searcher = [&](DirectoryDataSource& source, const std::string& text) {
            const auto t0 = SteadyClock::now();
            auto found = source.search(text);
            const auto t1 = SteadyClock::now();
            lastSearchNanoseconds.store(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
            lastSearchEnd.store(t1.time_since_epoch().count());
            return found;
        };
        MainWindowController controller(helper, options);
        controller.showWindow();
        ResultsGridView& grid = *controller.mainWindowView().collectionView();
        auto& searchText = controller.mainWindowView().headerView()->searchText;

        // The list's size as it is published: reading the list itself would copy it.
        std::size_t listed = 0;
        auto listSubscription = model.screenshots().sink(
            [&listed](const DirectoryDataSource::ScreenshotList& list) { listed = list ? list->size() : 0; });
        const auto indexStart = SteadyClock::now();
        model.selectDirectory(model.addDirectory(folder.string()));
        const bool indexed = pumpUntil(
            [&] {
                const auto& source = model.selectedDataSource();
                return listed == static_cast<std::size_t>(count) && source && source->indexer().isFinished().value();
            },
            std::chrono::minutes(30));
        if (!indexed) {
            std::fprintf(stderr, "the folder was not indexed in time\n");
            result = 1;
        }
        const double indexSeconds = std::chrono::duration<double>(SteadyClock::now() - indexStart).count();
        // Let the first full grid, its thumbnails and the refresh after indexing settle.
        pumpUntil([&] { return grid.items().size() == static_cast<std::size_t>(count); }, std::chrono::seconds(30));
        pumpFor(std::chrono::seconds(2));
        const double rssIndexed = residentMegabytes();

        const std::vector<Query> queries = {
            {"common word", "search"},   {"rare word", "musicology"}, {"substring", "ction"},
            {"two words", "open export"}, {"date", "October 2021"},
        };
        // Between runs the field shows a text that finds nothing, so each query starts from
        // an empty grid and its results are seen the moment they arrive.
        const std::string nothing = "qzxjvq";
        struct Row {
            const Query* query;
            std::size_t results = 0;
            std::vector<double> total;
            std::vector<double> search;
            std::vector<double> delivery;  // from the search's end to the grid
            std::vector<NewScreenShot> shown;
            int timeouts = 0;
        };
        std::vector<Row> rows;
        for (const Query& query : queries) {
            Row row{&query, 0, {}, {}, {}, {}, 0};
            for (int run = 0; run < runs && result == 0; ++run) {
                searchText.send(nothing);
                if (!pumpUntil([&] { return grid.items().empty(); }, std::chrono::seconds(10))) {
                    std::fprintf(stderr, "the grid did not empty for \"%s\"\n", nothing.c_str());
                    result = 1;
                    break;
                }
                pumpFor(std::chrono::milliseconds(50));
                searchText.send(query.text);
                const bool shown = pumpUntil([&] { return !grid.items().empty() && !grid.visibleItems().empty(); },
                                             std::chrono::seconds(10));
                const auto seen = SteadyClock::now();
                if (!shown) {
                    ++row.timeouts;
                    continue;
                }
                row.results = grid.items().size();
                if (row.shown.empty()) row.shown = grid.items();
                row.total.push_back(milliseconds(seen - debounceScheduler.lastFire()));
                row.search.push_back(static_cast<double>(lastSearchNanoseconds.load()) / 1e6);
                row.delivery.push_back(
                    milliseconds(seen - SteadyClock::time_point(SteadyClock::duration(lastSearchEnd.load()))));
            }
            rows.push_back(std::move(row));
        }
        pumpFor(std::chrono::seconds(1));
        const double rssAfterRuns = residentMegabytes();

        // Every value on the way to the grid carries the folder's whole list beside the
        // results; what one copy of it costs on the main thread.
        std::vector<double> listCopies;
        for (int i = 0; i < 20; ++i) {
            const auto t0 = SteadyClock::now();
            const DirectoryDataSource::ScreenshotList copy = model.screenshots().value();
            listCopies.push_back(milliseconds(SteadyClock::now() - t0));
            if (!copy) break;
        }

        std::printf("screenshots=%d workers=%d runs=%d platform=%s\n", count, workers, runs,
                    QApplication::platformName().toUtf8().constData());
        std::printf("indexing from the warm words cache: %.2f s\n\n", indexSeconds);
        std::printf("from the end of the typing pause to the grid showing the results (ms)\n");
        // The main thread's steps of a delivery, one at a time through the same public
        // functions: one copy of the results, merging them with the list, and the grid's update
        // from empty (the layout does not change between the two calls).
        struct Steps {
            double copy = 0, merge = 0, grid = 0;
        };
        std::vector<Steps> steps;
        const DirectoryDataSource::ScreenshotList list = model.screenshots().value();
        for (const Row& row : rows) {
            std::vector<double> copies, merges, grids;
            for (int i = 0; i < 10; ++i) {
                auto t0 = SteadyClock::now();
                const SearchResults results = row.shown;
                copies.push_back(milliseconds(SteadyClock::now() - t0));
                t0 = SteadyClock::now();
                std::vector<NewScreenShot> items = displayedItems(results, list);
                merges.push_back(milliseconds(SteadyClock::now() - t0));
                controller.applyLayoutAndSnapshot({}, 3);
                t0 = SteadyClock::now();
                controller.applyLayoutAndSnapshot(items, 3);
                grids.push_back(milliseconds(SteadyClock::now() - t0));
            }
            steps.push_back({figures(copies).median, figures(merges).median, figures(grids).median});
        }

        std::printf("%-12s %-14s %8s %8s %8s %11s %11s %13s %13s\n", "query", "text", "results", "median", "max",
                    "search med", "search max", "delivery med", "delivery max");
        for (const Row& row : rows) {
            const Figures total = figures(row.total);
            const Figures search = figures(row.search);
            const Figures delivery = figures(row.delivery);
            std::printf("%-12s %-14s %8zu %8.2f %8.2f %11.2f %11.2f %13.2f %13.2f", row.query->kind,
                        ("\"" + row.query->text + "\"").c_str(), row.results, total.median, total.max, search.median,
                        search.max, delivery.median, delivery.max);
            if (row.timeouts) std::printf("  (%d runs showed nothing within 10 s)", row.timeouts);
            std::printf("\n");
        }
        std::printf("(search: the folder's search on the search queue; delivery: from its end until the grid "
                    "shows the results)\n");
        std::printf("\nsteps of a delivery on the main thread, one at a time (ms, median of 10)\n");
        std::printf("%-12s %8s %12s %12s %12s\n", "query", "results", "copy", "merge", "grid update");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::printf("%-12s %8zu %12.2f %12.2f %12.2f\n", rows[i].query->kind, rows[i].shown.size(), steps[i].copy,
                        steps[i].merge, steps[i].grid);
        }
        std::printf("one copy of the folder's list of %d screenshots: %.2f ms (median)\n", count,
                    figures(listCopies).median);
        std::printf("\nresident memory (VmRSS): %.1f MB at start, %.1f MB with the window shown and %d screenshots "
                    "indexed, %.1f MB after the runs\n",
                    rssAtStart, rssIndexed, count, rssAfterRuns);

        controller.hideWindow();
    }
    pumpFor(std::chrono::milliseconds(200));
    ImageWordsCache::setShared(nullptr);
    screencapture::ScreenshotToolSettings::setShared(nullptr);
    defaults::UserDefaults::setStandard(nullptr);
    dispatch::MainQueue::setExecutor(nullptr);
    std::error_code ec;
    fs::remove_all(work, ec);
    return result;
}
