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
#include "library/DirectoryDataSource.h"
#include "library/FolderListing.h"
#include "platform/dispatch/MainQueue.h"

namespace fs = std::filesystem;
using namespace glimmora;

namespace {

std::vector<std::string> readLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Corpus {
    std::vector<fs::path> images;
    std::vector<std::vector<std::string>> truths;
};

Corpus loadCorpus(const fs::path& dir) {
    Corpus corpus;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".png") continue;
        corpus.images.push_back(entry.path());
    }
    std::sort(corpus.images.begin(), corpus.images.end());
    for (const auto& image : corpus.images) {
        fs::path truth = image;
        truth.replace_extension(".truth.txt");
        corpus.truths.push_back(readLines(truth));
    }
    return corpus;
}

}  // namespace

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
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const fs::path& image = corpus.images[static_cast<std::size_t>(i) % corpus.images.size()];
        const fs::path target = folder / ("shot-" + std::to_string(i) + ".png");
        // The warm run never opens the images, so links will do; the cold run reads each once.
        fs::create_symlink(fs::absolute(image), target);
    }

    const fs::path cacheFile = work / "imageTagCache";
    if (mode == "warm") {
        ImageWordsCache seed(cacheFile, [](dispatch::Block b) { b(); });
        for (int i = 0; i < count; ++i) {
            const auto shot = makeScreenshot((folder / ("shot-" + std::to_string(i) + ".png")).string());
            if (shot) seed.writeToCache(*shot, corpus.truths[static_cast<std::size_t>(i) % corpus.truths.size()]);
        }
        seed.waitUntilIdle();
    }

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
