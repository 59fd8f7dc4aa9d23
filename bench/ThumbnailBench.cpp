// Thumbnails of 100 screenshots at 300 x 200 points and scale 2, as the results grid asks
// for them: the screenshots of build/corpus when there are any, topped up with generated
// 2880 x 1800 ones.
//
//   thumbnail_bench [--corpus DIR] [--threads N] [--scale S]
//
// Reports wall times for: decoding one at a time on one thread; the generator with its pool;
// the data source from cold (request to last full thumbnail on the main queue); and the data
// source's memory cache (the synchronous first value of a repeat load).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "library/FileImagesDataSource.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/thumbnails/QtThumbnailGenerator.h"
#include "testsupport/TestSupport.h"

using namespace glimmora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kScreenshots = 100;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void writeGenerated(const std::filesystem::path& path, int seed) {
    QImage image(2880, 1800, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 2880, 1800);
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 60, 240));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 80, 200));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i) {
        const int x = (i * 211 + seed * 53) % 2600;
        const int y = (i * 137 + seed * 29) % 1600;
        painter.fillRect(x, y, 240, 18 + (i % 5) * 6, QColor::fromHsv((i * 23) % 360, 30, 60 + (i % 7) * 25));
    }
    painter.end();
    image.save(QString::fromStdString(path.string()), "png");
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path corpus = std::filesystem::path(GLIMMORA_SOURCE_DIR) / "build" / "corpus";
    int threads = 3;
    double scale = 2.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--corpus" && i + 1 < argc) {
            corpus = argv[++i];
        } else if (arg == "--threads" && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
        } else if (arg == "--scale" && i + 1 < argc) {
            scale = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--corpus DIR] [--threads N] [--scale S]\n", argv[0]);
            return arg == "--help" ? 0 : 2;
        }
    }

    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(corpus, ec)) {
        if (entry.path().extension() == ".png") {
            paths.push_back(entry.path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    if (paths.size() > kScreenshots) {
        paths.resize(kScreenshots);
    }
    const std::size_t fromCorpus = paths.size();
    testsupport::TempDir generated;
    for (int i = 0; paths.size() < kScreenshots; ++i) {
        const auto path = generated.path() / ("generated-" + std::to_string(i) + ".png");
        writeGenerated(path, i);
        paths.push_back(path.string());
    }
    std::printf("%zu screenshots (%zu from %s, %zu generated 2880x1800), 300x200 points at scale %.1f\n",
                paths.size(), fromCorpus, corpus.string().c_str(), paths.size() - fromCorpus, scale);

    // One at a time, on this thread: the decoding cost itself.
    {
        const auto start = Clock::now();
        std::size_t failed = 0;
        for (const std::string& path : paths) {
            auto result = thumbnails::renderThumbnail({path, 300, 200, scale});
            failed += std::holds_alternative<thumbnails::ThumbnailError>(result) ? 1 : 0;
        }
        const double ms = msSince(start);
        std::printf("decode, 1 thread:            %8.1f ms total, %6.2f ms per thumbnail%s\n", ms,
                    ms / paths.size(), failed ? " (some failed)" : "");
    }

    dispatch::ManualMainLoop loop;
    auto generator = std::make_shared<thumbnails::QtThumbnailGenerator>(threads);
    FileImagesDataSource dataSource(generator, [scale] { return scale; });
    std::vector<NewScreenShot> shots;
    const FileTime modified = std::chrono::time_point_cast<FileTime::duration>(std::chrono::system_clock::now());
    for (const std::string& path : paths) {
        shots.emplace_back(path, modified, modified, std::filesystem::file_size(path));
    }

    // Cold through the data source: every load starts a request; done when each stream has
    // had its full thumbnail (or an error) on the main queue.
    {
        std::size_t done = 0;
        std::vector<reactive::Cancellable> subscriptions;
        const auto start = Clock::now();
        for (const NewScreenShot& s : shots) {
            subscriptions.push_back(dataSource.loadImage(s, {300, 200}).sink([&](const FileImagesDataSource::Element& e) {
                if (e) {
                    ++done;
                }
            }));
        }
        const double issued = msSince(start);
        loop.runUntil([&] { return done == shots.size(); }, std::chrono::minutes(5));
        const double ms = msSince(start);
        std::printf("cold, data source, %d threads: %8.1f ms total, %6.2f ms per thumbnail (%.2f ms to issue)\n",
                    threads, ms, ms / shots.size(), issued);
    }

    // From the memory cache: the first value is the cached image, synchronously.
    {
        constexpr int kRounds = 100;
        std::size_t cachedHits = 0;
        const auto start = Clock::now();
        for (int round = 0; round < kRounds; ++round) {
            for (const NewScreenShot& s : shots) {
                reactive::Cancellable sub =
                    dataSource.loadImage(s, {300, 200}).sink([&](const FileImagesDataSource::Element& e) {
                        if (const auto* result = loadedImage(e);
                            result && std::holds_alternative<FileImagesDataSource::Cached>(result->type)) {
                            ++cachedHits;
                        }
                    });
            }
        }
        const double ms = msSince(start);
        const double loads = static_cast<double>(kRounds) * shots.size();
        std::printf("memory cache, data source:   %8.3f ms per 100 loads, %6.2f us per load (%zu of %.0f cached)\n",
                    ms / kRounds, ms * 1000.0 / loads, cachedHits, loads);
        loop.drain();
    }
    return 0;
}
