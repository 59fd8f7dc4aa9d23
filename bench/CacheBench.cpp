// Bytes written to the words cache while a large folder is indexed for the first time:
// every store rewriting the whole file, against stores that leave the write to a store
// already queued behind them.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GlimmoraCore/ImageWordsCache.h"

namespace {

std::vector<std::string> syntheticLines(std::mt19937_64& rng) {
    // About 2 KB of recognised text per screenshot: 40 lines of ~50 characters.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz     ";
    std::vector<std::string> lines;
    for (int l = 0; l < 40; ++l) {
        std::string line;
        for (int c = 0; c < 50; ++c) line.push_back(letters[rng() % (sizeof(letters) - 1)]);
        lines.push_back(std::move(line));
    }
    return lines;
}

struct Run {
    double seconds;
    std::uint64_t writes;
    std::uint64_t bytes;
};

Run run(const std::filesystem::path& dir, int entries, bool coalesce, int producers) {
    std::filesystem::remove_all(dir);
    glimmora::ImageWordsCache cache(dir / "imageTagCache", [](glimmora::dispatch::Block b) { b(); });
    cache.setCoalescesWrites(coalesce);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            std::mt19937_64 rng(static_cast<unsigned>(p + 1));
            for (int i = p; i < entries; i += producers) {
                cache.writeToCache("/home/user/Pictures/Screenshots/shot-" + std::to_string(i) +
                                       ".png2026-01-02 03:04:05 +0000",
                                   syntheticLines(rng));
            }
        });
    }
    for (auto& t : threads) t.join();
    cache.waitUntilIdle();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, cache.fileWrites(), cache.bytesWritten()};
}

}  // namespace

// Usage: cache_bench [ENTRIES] [both|coalesced|every]. Rewriting on every store grows with
// the square of the entries: at 5,000 it writes tens of gigabytes.
int main(int argc, char** argv) {
    const int entries = argc > 1 ? std::atoi(argv[1]) : 5000;
    const std::string mode = argc > 2 ? argv[2] : "both";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "glimmora-cache-bench";
    std::printf("%-28s %10s %10s %14s %10s\n", "mode", "entries", "writes", "bytes written", "seconds");
    for (const bool coalesce : {false, true}) {
        if ((coalesce && mode == "every") || (!coalesce && mode == "coalesced")) continue;
        // 8 producers stand for 8 indexing workers storing as their recognitions finish.
        const Run r = run(dir, entries, coalesce, 8);
        std::printf("%-28s %10d %10llu %14llu %10.2f\n", coalesce ? "coalesced stores" : "every store writes",
                    entries, static_cast<unsigned long long>(r.writes), static_cast<unsigned long long>(r.bytes),
                    r.seconds);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
