/*
 * Times the text helpers that work on recognized lines and search queries: splitting into tokens,
 * finding lemmas, tagging, and the string functions for case, normalization, counting and
 * matching. Setup stays outside the timed loop unless its cost is the thing measured, as in
 * loading WordNet or making a tagger per query. Results go through DoNotOptimize, or the compiler
 * could drop calls whose values are unused.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/text/TextUtilities.h"
#include "platform/text/WordNetLemmaTagger.h"
#include "platform/text/WordTokenizer.h"

namespace {

using namespace glimmora::text;

// Lines as text recognition returns them from everyday screenshots.
const std::vector<std::string>& lines() {
    // Built on the first call and then shared. The benchmarks for toLower and toNFC pick lines by
    // position, so a reordering changes what they measure.
    static const std::vector<std::string> all{
        "File Edit View History Bookmarks Tools Help",
        "Reply to all recipients of this message",
        "Total: 3 items, $12.99 each (incl. 19% VAT)",
        "Meeting on 12 March 2020 at 14:30 in room 4",
        "https://www.example.com/docs/getting-started?ref=nav",
        "Settings \xE2\x80\xA2 Privacy and security \xE2\x80\x94 Caf\xC3\xA9 M\xC3\xBCnchen",
        "The quick brown fox jumps over the lazy dog",
        "\xF0\x9F\x91\x8D Looks good to me, merging now!",
    };
    return all;
}

void BM_TokenizeLine(benchmark::State& state) {
    WordTokenizer tokenizer;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& line : lines()) {
            tokenizer.setString(line);
            benchmark::DoNotOptimize(tokenizer.tokens());
            bytes += line.size();
        }
    }
    // The byte count has already grown over all iterations, so it is not multiplied by them here,
    // while the item count on the next line is.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines().size()));
}
BENCHMARK(BM_TokenizeLine);

void BM_LoadWordNet(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(WordNetLemmatizer::load());
}
// The count is fixed at five, so the library does not choose its own number of loads.
BENCHMARK(BM_LoadWordNet)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Lemma(benchmark::State& state) {
    // Fetched before the loop, so the timing covers lookups and not the loading of the database.
    const auto lemmatizer = WordNetLemmatizer::shared();
    if (!lemmatizer) {
        // Without a database the run is marked as failed and returns before the timed loop starts.
        state.SkipWithError("no WordNet database");
        return;
    }
    const std::vector<std::string> words{"folders", "went", "meeting", "opened", "running",
                                         "data", "screenshots", "xyzzy", "the", "searching"};
    for (auto _ : state) {
        for (const auto& word : words) benchmark::DoNotOptimize(lemmatizer->lemma(word));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
}
BENCHMARK(BM_Lemma);

void BM_TagQuery(benchmark::State& state) {
    // One tagger serves all iterations; BM_NewTaggerPerQuery times the same kind of call with
    // construction included.
    WordNetLemmaTagger tagger;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tagger.tag("opened folders from march 2020", OmitPunctuation | OmitWhitespace | OmitOther));
    }
}
BENCHMARK(BM_TagQuery);

void BM_ToLower(benchmark::State& state) {
    const std::string& line = lines()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(toLower(line));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
// Argument 0 picks the plain ASCII menu line, 5 the line with a bullet, a dash and accented
// letters.
BENCHMARK(BM_ToLower)->Arg(0)->Arg(5);

void BM_ToNFC(benchmark::State& state) {
    const std::string& line = lines()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(toNFC(line));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_ToNFC)->Arg(0)->Arg(5);

void BM_GraphemeCount(benchmark::State& state) {
    // Both words are 6 bytes long, but the second has 5 graphemes because its accented letter
    // takes two bytes.
    const std::string word = state.range(0) == 0 ? "folder" : "caf\xC3\xA9s";
    for (auto _ : state) benchmark::DoNotOptimize(graphemeCount(word));
}
BENCHMARK(BM_GraphemeCount)->Arg(0)->Arg(1);

void BM_Contains(benchmark::State& state) {
    // Among these keys only meeting contains the letters eeti, so the loop covers mostly misses.
    const std::vector<std::string> keys{"screenshot", "folder", "caf\xC3\xA9", "preferences", "m\xC3\xBCnchen", "meeting"};
    for (auto _ : state) {
        for (const auto& key : keys) benchmark::DoNotOptimize(contains(key, "eeti"));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_Contains);

// The query makes its own tagger each time.
void BM_NewTaggerPerQuery(benchmark::State& state) {
    // Held outside the loop, so each pass pays for a tagger and one query but not for fetching the
    // lemmatizer.
    const auto lemmatizer = WordNetLemmatizer::shared();
    for (auto _ : state) {
        WordNetLemmaTagger tagger(lemmatizer);
        benchmark::DoNotOptimize(tagger.tag("opened folders", OmitWhitespace));
    }
}
BENCHMARK(BM_NewTaggerPerQuery);

}  // namespace
