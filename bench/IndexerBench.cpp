// How long the indexer takes to index a folder's worth of items, per speed.
//
// Each item holds about 150 words drawn from the system word list with a skewed (Zipf-like)
// frequency, as recognised text would be, in lines of about ten words. Its representation is
// built by the word processing with the pooled tokenizer, and the index lemmatises new words
// with WordNet, as in the application; only the text recognition is left out.
//
// Usage: indexer_bench [item counts...]   (default: 1000 10000)
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GlimmoraCore/Indexer.h"
#include "GlimmoraCore/WordProcessor.h"

namespace {

using namespace glimmora;
using Clock = std::chrono::steady_clock;

// Builds synthetic items and times an Indexer on them. makeItems turns the words from loadWords
// into items, main takes its queries from a small set of the same kind, and run gives one set to a
// new indexer, blocks until the completion callback has fired, then times the queries on the
// filled index. The fixed random seed makes the items depend only on the word list and the count,
// so rows for different settings can be compared.
constexpr int wordsPerItem = 150;
constexpr int wordsPerLine = 10;

// Copies share one immutable list of lines, so copying a whole set copies ids and pointers, not
// text. Equality and the hash below look at the id alone, so ids must be unique within a set;
// makeItems numbers them from 0.
struct SyntheticItem {
    int id = 0;
    std::shared_ptr<const std::vector<std::string>> lines;

    bool operator==(const SyntheticItem& other) const { return id == other.id; }

    // Calls completion before it returns, on the caller's thread, and never reports progress: that
    // callback is left unnamed.
    void searchableRepresentation(const IndexContext& context, text::WordTokenizer& tokenizer,
                                  std::function<void(double)>,
                                  std::function<void(SearchableRepresentation)> completion) const {
        completion(WordProcessor::handleWords(*lines, tokenizer, context));
    }
};

}  // namespace

// The unnamed namespace is closed around this because a std::hash specialisation cannot be
// declared inside it, and it must come before the indexer template is instantiated for this item
// type.
template <>
struct std::hash<SyntheticItem> {
    std::size_t operator()(const SyntheticItem& item) const noexcept { return std::hash<int>{}(item.id); }
};

namespace {

std::vector<std::string> loadWords() {
    std::ifstream in("/usr/share/dict/american-english");
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word);) {
        if (!word.empty() && word.find('\'') == std::string::npos) words.push_back(word);
    }
    return words;
}

std::vector<SyntheticItem> makeItems(int count, const std::vector<std::string>& vocabulary) {
    // Seed and draw order are fixed, so a smaller set is a prefix of a larger one: the 50 items
    // main samples for queries equal the first 50 of a set of 1000.
    std::mt19937 random(42);
    std::vector<std::string> shuffled = vocabulary;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // Rank r is drawn with weight 1/(r+1): a few words are everywhere, most are rare.
    std::vector<double> weights(shuffled.size());
    // Rank 0 weighs 1, rank 1 weighs 0.5 and rank 9 weighs 0.1, so the first shuffled word is ten
    // times as likely as the tenth.
    for (std::size_t r = 0; r < weights.size(); ++r) weights[r] = 1.0 / static_cast<double>(r + 1);
    std::discrete_distribution<std::size_t> rank(weights.begin(), weights.end());

    std::vector<SyntheticItem> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int id = 0; id < count; ++id) {
        auto lines = std::make_shared<std::vector<std::string>>();
        std::string line;
        for (int w = 0; w < wordsPerItem; ++w) {
            if (!line.empty()) line += ' ';
            line += shuffled[rank(random)];
            if ((w + 1) % wordsPerLine == 0) {
                lines->push_back(std::move(line));
                line.clear();
            }
        }
        // With 150 words in lines of 10 nothing is left here; it matters once the constants no
        // longer divide evenly.
        if (!line.empty()) lines->push_back(std::move(line));
        items.push_back(SyntheticItem{id, std::move(lines)});
    }
    return items;
}

struct Result {
    double secondsToFinished = 0;
    double batchSeconds = 0;
    double queryMicroseconds = 0;
};

Result run(IndexSpeed speed, std::optional<int> processors, const std::vector<SyntheticItem>& items,
           const std::vector<std::string>& queries) {
    Indexer<SyntheticItem>::Options options;
    options.processorCount = processors;
    auto indexer = Indexer<SyntheticItem>::create(speed, std::move(options));
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    double batchSeconds = 0;
    CollectionDifference<SyntheticItem> diff;
    // The copy is made before the clock starts, so it is not part of the measured time.
    diff.insertions = items;

    const auto start = Clock::now();
    // The callback refers to locals of run, which the wait below keeps alive until finished is
    // set. Notifying under the lock stops the waiter from leaving, and destroying the condition
    // variable, before notify_all has returned.
    indexer->indexItems(std::move(diff), [&](double seconds) {
        std::lock_guard lock(mutex);
        finished = true;
        batchSeconds = seconds;
        changed.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        // The predicate covers a callback that fires before this thread starts to wait, and
        // spurious wake-ups.
        changed.wait(lock, [&] { return finished; });
    }
    Result result;
    result.secondsToFinished = std::chrono::duration<double>(Clock::now() - start).count();
    result.batchSeconds = batchSeconds;
    if (!indexer->isFinished().value() || indexer->totalProgress().value() != 1.0) {
        std::fprintf(stderr, "the indexer did not finish cleanly\n");
        std::exit(1);
    }

    const auto queryStart = Clock::now();
    std::size_t hits = 0;
    // Queries run one after another and the total is divided by their number: 100 queries in 5 ms
    // give 50 us each.
    for (const auto& query : queries) hits += indexer->query(query).size();
    result.queryMicroseconds = std::chrono::duration<double, std::micro>(Clock::now() - queryStart).count() /
                               static_cast<double>(queries.size());
    if (hits == 0) std::fprintf(stderr, "warning: no query found anything\n");
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {1000, 10000};

    const auto vocabulary = loadWords();
    if (vocabulary.empty()) {
        std::fprintf(stderr, "no word list at /usr/share/dict/american-english\n");
        return 1;
    }
    // Queries of one and two words from the same distribution, some of them lowercased.
    std::vector<std::string> queries;
    {
        const auto sample = makeItems(50, vocabulary);
        for (const auto& item : sample) {
            const auto& first = item.lines->front();
            // A line starting "red fox den" gives the queries "red" and "red fox", so the 50
            // sampled items yield 100 queries.
            queries.push_back(first.substr(0, first.find(' ')));
            const auto second = first.find(' ', first.find(' ') + 1);
            queries.push_back(first.substr(0, second));
        }
    }

    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    std::printf("processors: %d (standard runs %d at once, fast %d); %d words per item\n", processors,
                operationCount(IndexSpeed::standard, processors), operationCount(IndexSpeed::fast, processors),
                wordsPerItem);
    std::printf("%8s %14s %12s %12s %12s %14s\n", "items", "speed", "finished s", "batch s", "items/s", "query us");
    struct Setting {
        const char* name;
        IndexSpeed speed;
        std::optional<int> processors;
    };
    // One operation at a time shows how much the concurrency buys.
    const Setting settings[] = {{"one at a time", IndexSpeed::fast, 1},
                                {"standard", IndexSpeed::standard, std::nullopt},
                                {"fast", IndexSpeed::fast, std::nullopt}};
    for (int count : counts) {
        const auto items = makeItems(count, vocabulary);
        for (const auto& setting : settings) {
            const auto result = run(setting.speed, setting.processors, items, queries);
            std::printf("%8d %14s %12.3f %12.3f %12.0f %14.1f\n", count, setting.name, result.secondsToFinished,
                        result.batchSeconds, static_cast<double>(count) / result.secondsToFinished,
                        result.queryMicroseconds);
            std::fflush(stdout);
        }
    }
    return 0;
}
