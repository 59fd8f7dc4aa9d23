// Seconds from startWatching until a folder's first batch is indexed, as at every launch:
//   warm: every screenshot's lines already in the words cache (the common case);
//   cold: an empty words cache, so every screenshot goes through OCR;
//   cached: the folder and words cache that an earlier run left in --work (a cold run's own
//   cache, so both runs hold the same words).
// --settle S (repeatable): the resident memory again S seconds after the first batch
// finished (recognition engines and freed memory are handed back meanwhile).
// --work DIR: build the folder and cache there and keep them (default: a temporary folder,
// removed at the end).
// The heap arenas are limited as the application limits them (BENCH_NO_ARENA_LIMIT=1 leaves
// the allocator's default, to see what the limit saves).
// Usage: folder_bench --corpus DIR [--mode warm|cold|cached] [--count N] [--workers W] [--settle S] [--work DIR]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "GlimmoraCore/ImageWordsCache.h"
#include "bench/ScreenshotFolderFixture.h"
#include "library/DirectoryDataSource.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/memory/FreedMemory.h"

namespace fs = std::filesystem;
using namespace glimmora;
using namespace glimmora::bench;

namespace {

double statusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024.0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path corpusDir;
    std::string mode = "warm";
    int count = 0;
    int workers = 8;
    std::vector<double> settles;
    fs::path keptWork;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--corpus") corpusDir = argv[i + 1];
        else if (flag == "--mode") mode = argv[i + 1];
        else if (flag == "--count") count = std::atoi(argv[i + 1]);
        else if (flag == "--workers") workers = std::atoi(argv[i + 1]);
        else if (flag == "--settle") settles.push_back(std::atof(argv[i + 1]));
        else if (flag == "--work") keptWork = argv[i + 1];
    }
    if (corpusDir.empty() || (mode != "warm" && mode != "cold" && mode != "cached") ||
        (mode == "cached" && keptWork.empty())) {
        std::fprintf(stderr,
                     "usage: folder_bench --corpus DIR [--mode warm|cold|cached] [--count N] [--workers W] "
                     "[--settle S] [--work DIR]\n");
        return 2;
    }
    if (!std::getenv("BENCH_NO_ARENA_LIMIT")) memory::limitHeapArenas(memory::applicationHeapArenas);
    const Corpus corpus = loadCorpus(corpusDir);
    if (corpus.images.empty()) {
        std::fprintf(stderr, "no images in %s\n", corpusDir.c_str());
        return 1;
    }
    if (count <= 0) count = mode == "warm" ? 10000 : static_cast<int>(corpus.images.size());

    const fs::path work = keptWork.empty()
        ? fs::temp_directory_path() / ("glimmora-folder-bench-" + std::to_string(::getpid()))
        : keptWork;
    const fs::path folder = work / "Screenshots";
    const fs::path cacheFile = work / "imageTagCache";
    if (mode == "cached") {
        count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    } else {
        std::error_code removed;
        fs::remove_all(work, removed);
        makeScreenshotFolder(corpus, folder, count);
        if (mode == "warm") seedWordsCache(corpus, folder, count, cacheFile);
    }
    // What making the folder and seeding the cache left freed is no part of the figures.
    memory::returnFreedMemoryToSystem();

    dispatch::ManualMainLoop mainLoop;
    const double rssBefore = residentMegabytes();
    const auto t0 = std::chrono::steady_clock::now();
    ImageWordsCache::setShared(std::make_shared<ImageWordsCache>(cacheFile));

    DirectoryDataSource::Options options;
    options.indexer.processorCount = workers;
    auto directory = Directory::make(folder.string());
    auto source = DirectoryDataSource::create(*directory, /*fastIndexing=*/true, options);
    bool listed = false;
    std::chrono::steady_clock::time_point listedAt;
    auto listSubscription = source->screenshots().sink([&](const DirectoryDataSource::ScreenshotList& list) {
        if (list && !listed) {
            listed = true;
            listedAt = std::chrono::steady_clock::now();
        }
    });
    source->startWatching();
    mainLoop.runUntil([&] { return listed; }, std::chrono::minutes(5));
    mainLoop.runUntil([&] { return source->indexer().isFinished().value(); }, std::chrono::hours(2));
    const auto t1 = std::chrono::steady_clock::now();

    const double total = std::chrono::duration<double>(t1 - t0).count();
    const double afterListing = std::chrono::duration<double>(t1 - listedAt).count();
    std::printf("mode=%s screenshots=%d workers=%d heap arenas=%d\n", mode.c_str(), count, workers,
                memory::applicationHeapArenas);
    std::printf("seconds from startWatching to first batch finished: %.2f (listing published after %.2f s)\n", total,
                total - afterListing);
    std::printf("screenshots per second after the listing: %.1f\n", count / afterListing);
    const double rssAfter = residentMegabytes();
    std::printf("resident memory: %.1f MB before, %.1f MB after indexing (%.1f KB per screenshot)\n", rssBefore,
                rssAfter, rssAfter * 1024.0 / count);
    // Seconds after the first batch finished, ascending.
    std::sort(settles.begin(), settles.end());
    const auto finished = std::chrono::steady_clock::now();
    for (double settle : settles) {
        const auto at = finished + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(settle));
        mainLoop.runUntil([&] { return std::chrono::steady_clock::now() >= at; }, std::chrono::hours(1));
        const double rssSettled = residentMegabytes();
        std::printf("resident memory %.0f s after the first batch finished: %.1f MB (%.1f KB per screenshot; "
                    "%.1f MB anonymous, %.1f MB mapped files)\n",
                    settle, rssSettled, rssSettled * 1024.0 / count, statusMegabytes("RssAnon:"),
                    statusMegabytes("RssFile:"));
    }
    source->stop();
    source.reset();
    ImageWordsCache::setShared(nullptr);
    if (keptWork.empty()) {
        std::error_code ec;
        fs::remove_all(work, ec);
    }
    return 0;
}
