/*
 * Prepares the inputs of the folder benchmarks and reads the process's memory. Image i and truth i
 * belong together, and shot n takes entry n modulo the corpus size both for its link and for its
 * cached words, which keeps the two in step.
 */
#include "bench/ScreenshotFolderFixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "GlimmoraCore/ImageWordsCache.h"
#include "library/FolderListing.h"

namespace glimmora::bench {
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty list, not an error.
std::vector<std::string> readLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

fs::path shotPath(const fs::path& folder, int i) { return folder / ("shot-" + std::to_string(i) + ".png"); }

}  // namespace

Corpus loadCorpus(const fs::path& dir) {
    Corpus corpus;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".png") corpus.images.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives each shot the same image on every run.
    std::sort(corpus.images.begin(), corpus.images.end());
    for (const auto& image : corpus.images) {
        fs::path truth = image;
        truth.replace_extension(".truth.txt");
        corpus.truths.push_back(readLines(truth));
    }
    return corpus;
}

void makeScreenshotFolder(const Corpus& corpus, const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        // The target is absolute because a relative one would be resolved from the link's own
        // folder. With 3 images, shot-4 links to image 1. The corpus must not be empty, as its
        // size is the divisor.
        fs::create_symlink(fs::absolute(corpus.images[static_cast<std::size_t>(i) % corpus.images.size()]),
                           shotPath(folder, i));
    }
}

void seedWordsCache(const Corpus& corpus, const fs::path& folder, int count, const fs::path& cacheFile) {
    ImageWordsCache seed(cacheFile, [](dispatch::Block b) { b(); });
    for (int i = 0; i < count; ++i) {
        if (const auto shot = makeScreenshot(shotPath(folder, i).string())) {
            seed.writeToCache(*shot, corpus.truths[static_cast<std::size_t>(i) % corpus.truths.size()]);
        }
    }
    seed.waitUntilIdle();
}

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // strtod skips the padding and stops at the unit, so a line with 204800 kB gives 200.
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

}  // namespace glimmora::bench
