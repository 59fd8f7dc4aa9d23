// Seconds from startWatching until a folder's first batch is indexed, as at every launch:
//   warm: every screenshot's lines already in the words cache (the common case);
//   cold: an empty words cache, so every screenshot goes through OCR.
// Usage: folder_bench --corpus DIR [--mode warm|cold] [--count N] [--workers W]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "GlimmoraCore/ImageWordsCache.h"
#include "bench/ScreenshotFolderFixture.h"
#include "library/DirectoryDataSource.h"
#include "platform/dispatch/MainQueue.h"

namespace fs = std::filesystem;
using namespace glimmora;
using namespace glimmora::bench;

int main(int argc, char** argv) {
    fs::path corpusDir;
    std::string mode = "warm";
    int count = 10000;
    int workers = 8;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--corpus") corpusDir = argv[i + 1];
        else if (flag == "--mode") mode = argv[i + 1];
        else if (flag == "--count") count = std::atoi(argv[i + 1]);
        else if (flag == "--workers") workers = std::atoi(argv[i + 1]);
    }
    if (corpusDir.empty() || (mode != "warm" && mode != "cold")) {
        std::fprintf(stderr, "usage: folder_bench --corpus DIR [--mode warm|cold] [--count N] [--workers W]\n");
        return 2;
    }
    const Corpus corpus = loadCorpus(corpusDir);
    if (corpus.images.empty()) {
        std::fprintf(stderr, "no images in %s\n", corpusDir.c_str());
        return 1;
    }
    if (mode == "cold") count = std::min<int>(count, static_cast<int>(corpus.images.size()));

    const fs::path work = fs::temp_directory_path() / ("glimmora-folder-bench-" + std::to_string(::getpid()));
    const fs::path folder = work / "Screenshots";
    makeScreenshotFolder(corpus, folder, count);
    const fs::path cacheFile = work / "imageTagCache";
    if (mode == "warm") seedWordsCache(corpus, folder, count, cacheFile);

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
    std::printf("mode=%s screenshots=%d workers=%d\n", mode.c_str(), count, workers);
    std::printf("seconds from startWatching to first batch finished: %.2f (listing published after %.2f s)\n", total,
                total - afterListing);
    std::printf("screenshots per second after the listing: %.1f\n", count / afterListing);
    std::printf("resident memory: %.1f MB before, %.1f MB after indexing\n", rssBefore, residentMegabytes());

    source->stop();
    source.reset();
    ImageWordsCache::setShared(nullptr);
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
