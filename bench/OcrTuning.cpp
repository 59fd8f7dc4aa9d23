// ocr_tuning: word recall and time per image of the recognizer under several preprocessing
// and engine settings, over a folder of NAME.png + NAME.truth.txt pairs.
//
//   ocr_tuning --corpus DIR [--jobs N] [--limit N] [--misses] SETTINGS...
//
// SETTINGS is a comma-separated list of key=value pairs, one argument per configuration:
//   polarity=asis|image|regions  upscale=FACTOR (1 = never)  maxwidth=PX  contrast=0|1
//   cell=PX cells=N (dark-area detection)  second=0|1  psm=N  threshold=0|1|2  invert=0|1  res=DPI
// e.g.  ocr_tuning --corpus /tmp/corpus polarity=asis,upscale=1,res=70 polarity=regions,upscale=2
//
// Every worker runs one recognition at a time; the seconds per image are the CPU time of the
// worker's thread, a single-core figure even on a busy machine. "on N cores" is the process's
// CPU time over wall time: about the number of workers when OpenMP stays on one thread each.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "bench/RecognizerSettings.h"
#include "platform/vision/TesseractRecognizer.h"

namespace {

using namespace glimmora::vision;
namespace fs = std::filesystem;

struct Sample {
    fs::path image;
    std::string category;
    std::vector<std::string> truthWords;
};

std::vector<std::string> wordsIn(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

std::vector<Sample> loadCorpus(const fs::path& folder, std::size_t limit) {
    std::vector<Sample> samples;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path path = entry.path();
        if (path.extension() != ".png") {
            continue;
        }
        fs::path truth = path;
        truth.replace_extension(".truth.txt");
        std::ifstream in(truth);
        if (!in) {
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        const std::string stem = path.stem().string();
        samples.push_back({path, stem.substr(0, stem.find('-')), wordsIn(text.str())});
    }
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.image < b.image; });
    if (limit > 0 && samples.size() > limit) {
        samples.resize(limit);
    }
    return samples;
}

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Score {
    std::size_t found = 0;
    std::size_t total = 0;
    double recall() const { return total == 0 ? 0.0 : static_cast<double>(found) / static_cast<double>(total); }
};

bool showMisses = false;

void run(const std::string& settings, const std::vector<Sample>& samples, int jobs) {
    const auto recognizer = makeTesseractRecognizer(glimmora::bench::parseRecognizerSettings(settings));
    std::vector<double> seconds(samples.size());
    std::vector<Score> scores(samples.size());
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    const auto wallStart = std::chrono::steady_clock::now();
    const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    {
        std::vector<std::jthread> workers;
        for (int j = 0; j < jobs; ++j) {
            workers.emplace_back([&] {
                // The first recognition on a thread also starts its engine; keep that out of the figures.
                recognizer->recognize(samples.front().image, {});
                for (std::size_t i = next++; i < samples.size(); i = next++) {
                    // CPU time of this thread: the machine may be busy with other work, and OpenMP
                    // threads (if any slipped through) show up in the process figure below.
                    const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
                    const RecognitionResult result = recognizer->recognize(samples[i].image, {});
                    seconds[i] = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
                    if (result.failed) {
                        ++failures;
                    }
                    std::set<std::string> seen;
                    for (const auto& observation : result.observations) {
                        for (const auto& word : wordsIn(observation.candidates.front().text)) {
                            seen.insert(word);
                        }
                    }
                    std::string missed;
                    for (const auto& word : samples[i].truthWords) {
                        scores[i].found += seen.count(word);
                        ++scores[i].total;
                        if (showMisses && seen.count(word) == 0) {
                            missed += " " + word;
                        }
                    }
                    if (!missed.empty()) {
                        static std::mutex printing;
                        const std::lock_guard lock(printing);
                        std::printf("  missed in %s:%s\n", samples[i].image.filename().c_str(), missed.c_str());
                    }
                }
            });
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    std::map<std::string, Score> byCategory;
    Score overall;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        byCategory[samples[i].category].found += scores[i].found;
        byCategory[samples[i].category].total += scores[i].total;
        overall.found += scores[i].found;
        overall.total += scores[i].total;
    }
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-50s recall %.4f  cpu/image median %.2f s p90 %.2f s  failed %d  %.2f images/s on %.1f cores\n",
                settings.c_str(), overall.recall(), sorted[sorted.size() / 2], sorted[sorted.size() * 9 / 10],
                failures.load(), static_cast<double>(samples.size()) / wall, processCpu / wall);
    std::printf("   ");
    for (const auto& [category, score] : byCategory) {
        std::printf(" %s %.3f", category.c_str(), score.recall());
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path corpus;
    int jobs = 8;
    std::size_t limit = 0;
    std::vector<std::string> configurations;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--corpus" && i + 1 < argc) {
            corpus = argv[++i];
        } else if (arg == "--jobs" && i + 1 < argc) {
            jobs = std::max(1, std::stoi(argv[++i]));
        } else if (arg == "--misses") {
            showMisses = true;
        } else if (arg == "--limit" && i + 1 < argc) {
            limit = std::stoul(argv[++i]);
        } else {
            configurations.push_back(arg);
        }
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "usage: ocr_tuning --corpus DIR [--jobs N] [--limit N] SETTINGS...\n");
        return 2;
    }
    const std::vector<Sample> samples = loadCorpus(corpus, limit);
    if (samples.empty()) {
        std::fprintf(stderr, "ocr_tuning: no NAME.png with NAME.truth.txt in %s\n", corpus.c_str());
        return 1;
    }
    if (configurations.empty()) {
        configurations.emplace_back("");
    }
    std::printf("%zu images, %d workers\n", samples.size(), jobs);
    for (const auto& settings : configurations) {
        run(settings, samples, jobs);
    }
    return 0;
}
