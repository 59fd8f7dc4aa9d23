// glimmora-corpus: draws synthetic screenshots with their ground truth, for the OCR benchmark.
//
//   QT_QPA_PLATFORM=offscreen glimmora-corpus --out DIR [--count N] [--seed S] [--jobs J]
//
// Writes DIR/<category>-<NNN>.png and DIR/<category>-<NNN>.truth.txt (one line per drawn
// line of text), then DIR/corpus.txt naming the generator version, seed and count. The same
// seed always draws the same corpus.
#include <QGuiApplication>
#include <QImageWriter>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/corpus/Rng.h"
#include "bench/corpus/Scene.h"
#include "bench/corpus/Vocabulary.h"

namespace {

using namespace glimmora::corpus;

// Raised whenever a change draws different images for the same seed, so that a corpus left on
// disk by an older generator is recognised as stale (see bench/run-ocr-bench).
constexpr int kGeneratorVersion = 2;

struct Options {
    std::filesystem::path out;
    int count = 60;
    std::uint64_t seed = 1;
    int jobs = 0;
    std::filesystem::path dictionary = "/usr/share/dict/american-english";
};

[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr, "glimmora-corpus: %s\nusage: glimmora-corpus --out DIR [--count N] [--seed S] [--jobs J] [--dict FILE] | --version\n",
                 message);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(("missing value for " + arg).c_str());
            return argv[++i];
        };
        try {
            if (arg == "--version") {
                std::printf("glimmora-corpus %d\n", kGeneratorVersion);
                std::exit(0);
            }
            if (arg == "--out") options.out = value();
            else if (arg == "--count") options.count = std::stoi(value());
            else if (arg == "--seed") options.seed = std::stoull(value());
            else if (arg == "--jobs") options.jobs = std::stoi(value());
            else if (arg == "--dict") options.dictionary = value();
            else usage(("unknown argument " + arg).c_str());
        } catch (const std::logic_error&) {
            usage(("bad value for " + arg).c_str());
        }
    }
    if (options.out.empty()) usage("--out is required");
    if (options.count < 0) usage("--count must not be negative");
    return options;
}

std::string imageName(int index) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", index);
    return std::string(categoryName(categoryForIndex(index))) + "-" + number;
}

bool writeImage(const RenderedScene& scene, const std::filesystem::path& out, const std::string& name) {
    QImageWriter writer(QString::fromStdString((out / (name + ".png")).string()), "png");
    // Qt's PNG scale runs 0..100; the middle costs little time and keeps files near real captures' size.
    writer.setCompression(50);
    if (!writer.write(scene.image)) return false;
    std::ofstream truth(out / (name + ".truth.txt"), std::ios::binary | std::ios::trunc);
    for (const std::string& line : scene.truth) truth << line << '\n';
    return static_cast<bool>(truth);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::error_code error;
    std::filesystem::create_directories(options.out, error);
    if (error) {
        std::fprintf(stderr, "glimmora-corpus: cannot create %s: %s\n", options.out.c_str(), error.message().c_str());
        return 1;
    }
    const Vocabulary vocabulary = Vocabulary::load(options.dictionary);
    const auto started = std::chrono::steady_clock::now();

    // Each image draws from its own stream, so the result does not depend on the job count.
    const int jobs = std::clamp(options.jobs > 0 ? options.jobs : static_cast<int>(std::thread::hardware_concurrency()), 1,
                                std::max(1, options.count));
    std::atomic<int> nextIndex{0};
    std::atomic<int> failures{0};
    const auto work = [&] {
        for (int index = nextIndex++; index < options.count; index = nextIndex++) {
            Rng rng(streamSeed(options.seed, static_cast<std::uint64_t>(index)));
            const RenderedScene scene = renderScene(categoryForIndex(index), vocabulary, rng);
            if (!writeImage(scene, options.out, imageName(index))) {
                std::fprintf(stderr, "glimmora-corpus: cannot write %s\n", imageName(index).c_str());
                ++failures;
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        for (int i = 0; i < jobs; ++i) workers.emplace_back(work);
    }

    // Written last: a corpus with this file is complete.
    std::ofstream(options.out / "corpus.txt", std::ios::trunc)
        << "glimmora-corpus " << kGeneratorVersion << " seed " << options.seed << " count " << options.count << '\n';

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%d images in %s (%zu dictionary words, seed %llu, %d jobs) in %.2f s\n", options.count - failures.load(),
                options.out.c_str(), vocabulary.size(), static_cast<unsigned long long>(options.seed), jobs, seconds);
    return failures.load() == 0 ? 0 : 1;
}
