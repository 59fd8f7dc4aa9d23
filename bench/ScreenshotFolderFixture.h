#pragma once
// What the folder benchmarks share: the synthetic corpus, a folder of N screenshots made
// from it, a words cache that already holds every one of them, and the process's memory.
#include <filesystem>
#include <string>
#include <vector>

namespace glimmora::bench {

struct Corpus {
    std::vector<std::filesystem::path> images;           // NAME.png, sorted
    std::vector<std::vector<std::string>> truths;        // NAME.truth.txt, one per image
};

// The images and truth files of a folder made by glimmora-corpus.
Corpus loadCorpus(const std::filesystem::path& dir);

// shot-0.png ... shot-(count-1).png in folder, links to the corpus images in turn. Links
// will do: a warm run never opens the images and a cold one reads each once.
void makeScreenshotFolder(const Corpus& corpus, const std::filesystem::path& folder, int count);

// A words cache at cacheFile holding, for every screenshot of that folder, the truth of the
// corpus image it links to: every launch after the first finds its words there.
void seedWordsCache(const Corpus& corpus, const std::filesystem::path& folder, int count,
                    const std::filesystem::path& cacheFile);

// VmRSS of this process, in MB.
double residentMegabytes();

}  // namespace glimmora::bench
