// Filing throughput, query latency and memory of the word and date index, next to SQLite
// FTS5 holding the same words, for synthetic items of about 150 distinct dictionary words
// and a few dates each, and the cost of taking 200 items out and filing them again.
//
//   index_bench [N ...]                     (default: 1000 10000 50000)
//   index_bench --filing-threads [N ...]    filing from 1 to 8 threads, one item or a batch at a time
//
// Runs on one thread; the index's barriers run on its queue's worker, and filing is timed
// until a read has seen the last of them.

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GlimmoraCore/Index.h"
#include "platform/text/DateDetector.h"
#include "testsupport/FakeLemmaTaggers.h"
#include "platform/text/WordNetLemmaTagger.h"

namespace {

using Clock = std::chrono::steady_clock;
using glimmora::Index;
using glimmora::SubstringLookup;
using glimmora::WordSet;
using glimmora::DateSet;
using Item = std::string;  // a screenshot path, as long as a real one

// Both counts are of distinct entries, so each item adds 153 postings and 1,000 items add 153,000.
constexpr std::size_t wordsPerItem = 150;
constexpr std::size_t datesPerItem = 3;
// With an exponent of 1 the word of rank 2 is drawn half as often as the word of rank 1, and rank
// 10 a tenth as often.
constexpr double zipfExponent = 1.0;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    // The second field of statm is the resident size in pages, hence the multiplication by the
    // page size. If the file cannot be read the result is 0.
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::vector<std::string> loadDictionary() {
    std::ifstream in("/usr/share/dict/american-english");
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) {
        // Words with capitals, apostrophes or accents are dropped, so different tokenisers have
        // nothing to disagree about. A missing dictionary gives an empty list, which main checks
        // for.
        if (!line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
            words.push_back(line);
        }
    }
    return words;
}

// Ranks words by a fixed shuffle and draws them with probability proportional to
// 1 / rank^s.
class ZipfWords {
public:
    // Stores the running sum of the weights, so a draw needs one random number and a binary
    // search. Three words would give 1, 1.5 and about 1.83. An empty list can be constructed but
    // not drawn from.
    ZipfWords(std::vector<std::string> words, std::mt19937_64& random) : words_(std::move(words)) {
        std::shuffle(words_.begin(), words_.end(), random);
        cumulative_.reserve(words_.size());
        double sum = 0;
        for (std::size_t rank = 1; rank <= words_.size(); ++rank) {
            sum += 1.0 / std::pow(static_cast<double>(rank), zipfExponent);
            cumulative_.push_back(sum);
        }
    }
    const std::string& draw(std::mt19937_64& random) const {
        std::uniform_real_distribution<double> u(0.0, cumulative_.back());
        // Picks the first running sum that is not below the random number. With the sums 1, 1.5
        // and 1.83, a value of 1.2 lands on the second word, whose share is 0.5 of 1.83. Since the
        // value does not exceed the last sum, the search always finds an entry.
        const auto at = std::lower_bound(cumulative_.begin(), cumulative_.end(), u(random));
        return words_[static_cast<std::size_t>(at - cumulative_.begin())];
    }
    // In rank order, the most likely word first; the choice of the most frequent short word
    // depends on this.
    const std::vector<std::string>& words() const { return words_; }

private:
    std::vector<std::string> words_;
    std::vector<double> cumulative_;
};

struct DatePhrase {
    std::string text;
    glimmora::text::Instant instant;
};

// Tries 4 years of 12 months of 28 days, 1,344 phrases in all; stopping at 28 keeps every day
// valid in every month. A phrase is kept only if the detector finds exactly one date in it, so
// that its text can later serve as a query for that instant.
std::vector<DatePhrase> datePhrases(const glimmora::text::DateDetector& detector) {
    static const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
    std::vector<DatePhrase> phrases;
    for (int year = 2019; year <= 2022; ++year) {
        for (int month = 0; month < 12; ++month) {
            for (int day = 1; day <= 28; ++day) {
                std::string text = std::to_string(day) + " " + months[month] + " " + std::to_string(year);
                const auto matches = detector.matches(text);
                if (matches.size() == 1) phrases.push_back({std::move(text), matches.front().date});
            }
        }
    }
    return phrases;
}

// The four vectors run in parallel: entry i of each belongs to item i.
struct Corpus {
    std::vector<Item> items;
    std::vector<WordSet> words;
    std::vector<DateSet> dates;
    std::vector<std::size_t> datePhraseOfItem;  // one phrase per item, for date queries
    std::size_t postings = 0;
};

// Sets are filled by drawing until they reach their size, because repeated draws add nothing. The
// word list therefore needs at least 150 different words and the phrases at least three different
// instants, or the loops would not end.
Corpus makeCorpus(std::size_t n, const ZipfWords& zipf, const std::vector<DatePhrase>& phrases, std::mt19937_64& random) {
    Corpus corpus;
    std::uniform_int_distribution<std::size_t> phrase(0, phrases.size() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        char path[128];
        // The six-digit counter makes each path unique, while month and day merely cycle: item 13
        // gets month 02 and day 14.
        std::snprintf(path, sizeof path, "/home/user/Pictures/Screenshots/Screenshot from 2026-%02zu-%02zu %06zu.png",
                      i % 12 + 1, i % 28 + 1, i);
        corpus.items.emplace_back(path);
        WordSet words;
        while (words.size() < wordsPerItem) words.insert(zipf.draw(random));
        DateSet dates;
        std::size_t first = phrase(random);
        // The first phrase is remembered as well as filed, so a date query with its text has at
        // least this item to find.
        corpus.datePhraseOfItem.push_back(first);
        dates.insert(phrases[first].instant);
        while (dates.size() < datesPerItem) dates.insert(phrases[phrase(random)].instant);
        // Counted before the sets are moved into the corpus, since a moved-from set no longer has
        // a dependable size.
        corpus.postings += words.size() + dates.size();
        corpus.words.push_back(std::move(words));
        corpus.dates.push_back(std::move(dates));
    }
    return corpus;
}

// Microseconds per call over the inputs: the best of a few rounds of about 60 ms each,
// so that a busy machine disturbs the figure less.
template <class Input, class Run>
double meanMicros(const std::vector<Input>& inputs, Run&& run, std::size_t& hits) {
    constexpr int rounds = 5;
    double best = 0;
    for (int round = 0; round < rounds; ++round) {
        std::size_t roundHits = 0;
        std::size_t calls = 0;
        const auto start = Clock::now();
        // The clock is looked at only after a full pass, so each input is run equally often in a
        // round, however slow some of them are. The list must not be empty, because the number of
        // calls is a divisor below.
        do {
            for (const Input& input : inputs) {
                roundHits += run(input);
                ++calls;
            }
        } while (Clock::now() - start < std::chrono::milliseconds(60));
        // A round of 60 ms with 30,000 calls comes to 2 microseconds per call.
        const double micros = seconds(Clock::now() - start) * 1e6 / static_cast<double>(calls);
        if (round == 0 || micros < best) best = micros;
        // Whole-number division: 7 hits in 2 calls are reported as 3. Each round repeats the same
        // queries, so overwriting the earlier value loses nothing.
        hits = roundHits / calls;
    }
    return best;
}

// Holds the words of the corpus in two in-memory tables, one split into whole words for exact
// queries and one into trigrams for substrings. The constructor fills both and times it; the two
// query statements live as long as the connection.
class Fts5 {
public:
    explicit Fts5(const Corpus& corpus) {
        check(sqlite3_open(":memory:", &db_));
        exec("CREATE VIRTUAL TABLE exact USING fts5(words, tokenize='unicode61')");
        exec("CREATE VIRTUAL TABLE tri USING fts5(words, tokenize='trigram')");
        // The clock starts after the tables exist and stops after the commit, so it covers joining
        // the words into text and filling both tables.
        const auto start = Clock::now();
        // One transaction spans all the inserts; otherwise each of them would be committed on its
        // own.
        exec("BEGIN");
        sqlite3_stmt* insertExact = prepare("INSERT INTO exact(rowid, words) VALUES (?, ?)");
        sqlite3_stmt* insertTri = prepare("INSERT INTO tri(rowid, words) VALUES (?, ?)");
        for (std::size_t i = 0; i < corpus.items.size(); ++i) {
            std::string text;
            for (const std::string& w : corpus.words[i]) {
                text += w;
                text += ' ';
            }
            for (sqlite3_stmt* insert : {insertExact, insertTri}) {
                sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i));
                // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the
                // text is destroyed at the end of each pass while the statement stays bound.
                sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(insert) != SQLITE_DONE) fail();
                // A statement has to be reset before it can be bound and run for the next item.
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(insertExact);
        sqlite3_finalize(insertTri);
        exec("COMMIT");
        fillSeconds = seconds(Clock::now() - start);
        exactQuery_ = prepare("SELECT rowid FROM exact WHERE exact MATCH ?");
        triQuery_ = prepare("SELECT rowid FROM tri WHERE tri MATCH ?");
        // Page count times page size is the whole database, so the figure includes both tables
        // together.
        sqlite3_stmt* pages = prepare("SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
        if (sqlite3_step(pages) == SQLITE_ROW) bytes = static_cast<std::size_t>(sqlite3_column_int64(pages, 0));
        sqlite3_finalize(pages);
    }
    ~Fts5() {
        // The statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalised ones.
        sqlite3_finalize(exactQuery_);
        sqlite3_finalize(triQuery_);
        sqlite3_close(db_);
    }
    // A copy would finalise the same statements and close the same connection a second time.
    Fts5(const Fts5&) = delete;
    Fts5& operator=(const Fts5&) = delete;

    std::size_t exact(const std::string& term) { return run(exactQuery_, term); }
    std::size_t substring(const std::string& term) { return run(triQuery_, term); }

    double fillSeconds = 0;
    std::size_t bytes = 0;

private:
    std::size_t run(sqlite3_stmt* statement, const std::string& term) {
        // In double quotes FTS5 takes the term as plain text and not as query syntax. The terms
        // are made of the letters a to z, so there is no quote to escape. The trigram table needs
        // at least three characters, and the substrings have four.
        const std::string phrase = "\"" + term + "\"";
        sqlite3_bind_text(statement, 1, phrase.data(), static_cast<int>(phrase.size()), SQLITE_TRANSIENT);
        // The buffer is a member, so its capacity is reused and repeated queries do not pay for
        // growing it. The row ids are really fetched, since stepping without reading would measure
        // less work.
        rows_.clear();
        while (sqlite3_step(statement) == SQLITE_ROW) rows_.push_back(sqlite3_column_int64(statement, 0));
        sqlite3_reset(statement);
        return rows_.size();
    }
    void check(int rc) {
        // The fail function ends the process, so callers can go on as if each call had succeeded.
        if (rc != SQLITE_OK) fail();
    }
    [[noreturn]] void fail() {
        std::fprintf(stderr, "sqlite: %s\n", db_ ? sqlite3_errmsg(db_) : "cannot open");
        std::exit(1);
    }
    void exec(const char* sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr));
        return statement;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* exactQuery_ = nullptr;
    sqlite3_stmt* triQuery_ = nullptr;
    std::vector<sqlite3_int64> rows_;
};

using BenchIndex = Index<Item>;

// Returns a factory and not a tagger, so each call of it produces a separate instance with its own
// owner.
glimmora::LemmaTaggerFactory noLemmas() {
    return [] { return std::make_unique<glimmora::text::NoLemmaTagger>(); };
}
glimmora::LemmaTaggerFactory wordNet() {
    return [] { return std::make_unique<glimmora::text::WordNetLemmaTagger>(); };
}

// Files every item; returns items per second, timed until the last barrier has run.
double fileAll(BenchIndex& index, const Corpus& corpus, glimmora::text::LemmaTagger& tagger) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < corpus.items.size(); ++i) {
        index.insertDates(corpus.dates[i], corpus.items[i]);
        index.insertWords(corpus.words[i], corpus.items[i], tagger);
    }
    (void)index.statistics();
    // The clock is read after the statistics call, which waits for the queued changes; without
    // that wait the rate would cover only handing them over.
    return static_cast<double>(corpus.items.size()) / seconds(Clock::now() - start);
}

// The same from several threads at once, the way the indexer's operations file.
double fileConcurrently(BenchIndex& index, const Corpus& corpus, std::size_t threadCount) {
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            // Taggers are passed by non-const reference, so each thread has its own instead of
            // sharing one.
            glimmora::text::NoLemmaTagger tagger;
            // The threads take interleaved items: with four threads, thread 1 files 1, 5, 9 and so
            // on. The shares do not overlap, and the corpus is only read, so neither needs a lock.
            for (std::size_t i = t; i < corpus.items.size(); i += threadCount) {
                index.insertDates(corpus.dates[i], corpus.items[i]);
                index.insertWords(corpus.words[i], corpus.items[i], tagger);
            }
        });
    }
    // All threads must have handed over their items before the closing read, or it could run ahead
    // of some changes.
    for (std::thread& thread : threads) thread.join();
    (void)index.statistics();
    return static_cast<double>(corpus.items.size()) / seconds(Clock::now() - start);
}

// The heading "filing 4thr" in main spells this number out, so the two change together.
constexpr std::size_t filingThreads = 4;

// The same, each thread handing over batches of items the way the indexer's operations do
// now: one read and one change per batch.
double fileConcurrentlyInBatches(BenchIndex& index, const Corpus& corpus, std::size_t threadCount, std::size_t batch) {
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            glimmora::text::NoLemmaTagger tagger;
            std::vector<BenchIndex::Filing> filings;
            for (std::size_t i = t; i < corpus.items.size(); i += threadCount) {
                filings.push_back({corpus.items[i], corpus.words[i], corpus.dates[i]});
                // Clearing keeps the capacity, so the vector stops growing after the first batch.
                if (filings.size() == batch) {
                    index.insertAll(filings, tagger);
                    filings.clear();
                }
            }
            // Files what is left when a share is not a multiple of the batch. With 1,000 items and
            // 8 threads each thread has 125, one batch of 64 and a rest of 61.
            index.insertAll(filings, tagger);
        });
    }
    for (std::thread& thread : threads) thread.join();
    (void)index.statistics();
    return static_cast<double>(corpus.items.size()) / seconds(Clock::now() - start);
}

struct CpuAndSwitches {
    double cpuSeconds = 0;
    long switches = 0;
};
// The figures cover all threads of the process, including the queue's worker and filing threads
// that have already ended. They only ever grow, so a measurement is the difference between two
// calls.
CpuAndSwitches processUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto tv = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    // Voluntary switches, where a thread waits, and involuntary ones, where it is preempted, are
    // added together.
    return {tv(usage.ru_utime) + tv(usage.ru_stime), usage.ru_nvcsw + usage.ru_nivcsw};
}

// Why more filing threads can be slower than one: items per second, processor time and
// context switches per item, for one item per read and change and for batches.
void filingStudy(std::size_t n, const ZipfWords& zipf, const std::vector<DatePhrase>& phrases,
                 const std::shared_ptr<const glimmora::text::DateDetector>& detector) {
    // The seed depends on the size alone, and measure uses the same formula, so both work on the
    // same corpus for a given size.
    std::mt19937_64 random(n * 7919 + 1);
    const Corpus corpus = makeCorpus(n, zipf, phrases, random);
    std::printf("\nfiling %zu items from several threads\n%8s %8s %12s %14s %16s\n", n, "threads", "batch",
                "items/s", "CPU us/item", "switches/item");
    for (std::size_t batch : {std::size_t{1}, std::size_t{64}}) {
        for (std::size_t threads : {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{8}}) {
            // Every combination starts from an empty index, so none profits from words that an
            // earlier one filed.
            BenchIndex index(detector, noLemmas());
            const CpuAndSwitches before = processUsage();
            // A batch of 1 goes through the separate calls for dates and words, not through
            // insertAll with a single item.
            const double rate = batch == 1 ? fileConcurrently(index, corpus, threads)
                                           : fileConcurrentlyInBatches(index, corpus, threads, batch);
            const CpuAndSwitches after = processUsage();
            std::printf("%8zu %8zu %12.0f %14.1f %16.2f\n", threads, batch, rate,
                        (after.cpuSeconds - before.cpuSeconds) * 1e6 / static_cast<double>(n),
                        static_cast<double>(after.switches - before.switches) / static_cast<double>(n));
        }
    }
}

// One line of results per corpus size. Filing and filling figures are items per second, query,
// removal and refiling figures are microseconds, and memory figures are bytes.
struct Row {
    std::size_t n = 0;
    double filing = 0, filingWordNet = 0, filingThreaded = 0;
    double exact = 0, substring = 0, twoTerms = 0, date = 0;
    double bytesPerPosting = 0, rssPerPosting = 0, bytesPerItem = 0;
    double ftsExact = 0, ftsSubstring = 0, ftsFill = 0, ftsBytesPerPosting = 0;
    double scanSubstring = 0, exactFrequent = 0, exactWordNet = 0;
    double removal = 0, refiling = 0;
    std::size_t hitsExact = 0, hitsSubstring = 0, hitsTwo = 0, hitsDate = 0, hitsFrequent = 0;
    std::size_t ftsHitsExact = 0, ftsHitsSubstring = 0;
    std::size_t keys = 0;
};

// Runs the measurements one after the other on the same corpus. The scopes release each index
// before the next is built, except for the main one, which serves the queries and the removal test
// before it is reset.
Row measure(std::size_t n, const ZipfWords& zipf, const std::vector<DatePhrase>& phrases,
            const std::shared_ptr<const glimmora::text::DateDetector>& detector) {
    std::mt19937_64 random(n * 7919 + 1);
    const Corpus corpus = makeCorpus(n, zipf, phrases, random);
    Row row;
    row.n = n;

    {
        // The first filing also gives the growth of the resident set (memory freed
        // afterwards is reused by the second); the better of the two rates counts.
        const std::size_t rssBefore = residentBytes();
        BenchIndex first(detector, noLemmas());
        glimmora::text::NoLemmaTagger tagger;
        row.filing = fileAll(first, corpus, tagger);
        const std::size_t rssAfter = residentBytes();
        const auto firstStats = first.statistics();
        // The sizes are unsigned, so a resident set that shrank is counted as no growth instead of
        // wrapping round to a huge number.
        row.rssPerPosting = static_cast<double>(rssAfter > rssBefore ? rssAfter - rssBefore : 0) /
                            static_cast<double>(firstStats.wordPostings + firstStats.datePostings);
    }
    auto index = std::make_unique<BenchIndex>(detector, noLemmas());
    {
        glimmora::text::NoLemmaTagger tagger;
        row.filing = std::max(row.filing, fileAll(*index, corpus, tagger));
    }
    const auto stats = index->statistics();
    const double postings = static_cast<double>(stats.wordPostings + stats.datePostings);
    // This is the index's own account of its memory; the resident growth above is the same
    // question put to the system, with allocator overhead included.
    row.bytesPerPosting = static_cast<double>(stats.memoryBytes) / postings;
    row.bytesPerItem = static_cast<double>(stats.memoryBytes) / static_cast<double>(n);
    row.keys = stats.keys;

    // Query inputs drawn from what the items hold.
    std::vector<std::string> heldWords;
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 200); ++i) {
        // A word is added once for each item that holds it, so common words are more likely to
        // become queries.
        for (const std::string& w : corpus.words[i]) heldWords.push_back(w);
    }
    std::shuffle(heldWords.begin(), heldWords.end(), random);
    std::vector<std::string> shortTerms, substrings, pairs, dates;
    for (const std::string& w : heldWords) {
        // Three-letter words stand for short exact queries, and each is taken once.
        if (w.size() == 3 && shortTerms.size() < 200 &&
            std::find(shortTerms.begin(), shortTerms.end(), w) == shortTerms.end()) {
            shortTerms.push_back(w);
        }
        // Cuts four letters that touch neither end of the word, as "eeti" from "meeting", so the
        // match has to lie inside it.
        if (w.size() >= 6 && substrings.size() < 200) substrings.push_back(w.substr(1, 4));
        // The partner is found by a fixed stride, word 7 for the first pair and word 38 for the
        // second. The two words may come from different items, so a pair can have no hits.
        if (pairs.size() < 200) pairs.push_back(w + " " + heldWords[(pairs.size() * 31 + 7) % heldWords.size()]);
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 200); ++i) dates.push_back(phrases[corpus.datePhraseOfItem[i]].text);
    // The most frequent three-letter word: the worst case of a short exact query.
    std::vector<std::string> frequent;
    // The list is in rank order, so the first word of three letters is also the most likely one.
    for (const std::string& w : zipf.words()) {
        if (w.size() == 3) {
            frequent.push_back(w);
            break;
        }
    }

    // The returned function refers to the index itself, so it must not be used after that index is
    // gone.
    const auto query = [&](BenchIndex& idx) {
        // The items as the index holds them: copying each path would measure the copies.
        return [&idx](const std::string& text) { return idx.queryReferences(text).size(); };
    };
    row.exact = meanMicros(shortTerms, query(*index), row.hitsExact);
    row.substring = meanMicros(substrings, query(*index), row.hitsSubstring);
    row.twoTerms = meanMicros(pairs, query(*index), row.hitsTwo);
    row.date = meanMicros(dates, query(*index), row.hitsDate);
    row.exactFrequent = meanMicros(frequent, query(*index), row.hitsFrequent);
    {
        // Items spread over the folder taken out, then filed again: each edits every list
        // the item is under, in the middle of the list.
        const std::size_t count = std::min<std::size_t>(n, 200);
        const auto start = Clock::now();
        // The step spreads the removals evenly: with 10,000 items and a count of 200 every 50th is
        // taken, from 0 to 9,950. With fewer than 200 items the step is 1 and all of them are
        // removed.
        for (std::size_t i = 0; i < count; ++i) index->removeItem(corpus.items[i * (n / count)]);
        (void)index->statistics();
        // This moment ends the removal and starts the refiling. The statistics read before it
        // keeps queued removals from being charged to the refiling.
        const auto removed = Clock::now();
        glimmora::text::NoLemmaTagger tagger;
        for (std::size_t i = 0; i < count; ++i) {
            // The same items go back in, so the index ends with the contents it had before.
            const std::size_t item = i * (n / count);
            index->insertDates(corpus.dates[item], corpus.items[item]);
            index->insertWords(corpus.words[item], corpus.items[item], tagger);
        }
        (void)index->statistics();
        row.removal = seconds(removed - start) * 1e6 / static_cast<double>(count);
        row.refiling = seconds(Clock::now() - removed) * 1e6 / static_cast<double>(count);
    }
    // Releases the main index here, so that the ones built below do not share memory with it.
    index.reset();

    {
        // The same index with a WordNet tagger: filing lemmatises new words, queries tag.
        BenchIndex withWordNet(detector, wordNet());
        // This tagger serves the filing; the index received a factory of its own in the
        // constructor.
        glimmora::text::WordNetLemmaTagger tagger;
        row.filingWordNet = fileAll(withWordNet, corpus, tagger);
        // Only the time matters here, as the hits of the plain index are the ones reported.
        std::size_t ignored = 0;
        row.exactWordNet = meanMicros(shortTerms, query(withWordNet), ignored);
    }
    {
        BenchIndex threaded(detector, noLemmas());
        row.filingThreaded = fileConcurrently(threaded, corpus, filingThreads);
    }
    {
        // Answers the same substrings by scanning, so the gain of the default lookup can be read
        // off directly.
        BenchIndex scanning(detector, noLemmas(), SubstringLookup::scan);
        glimmora::text::NoLemmaTagger tagger;
        fileAll(scanning, corpus, tagger);
        std::size_t ignored = 0;
        row.scanSubstring = meanMicros(substrings, query(scanning), ignored);
    }

    // The constructor does the whole filling, so its timing and size can be read straight away.
    Fts5 fts(corpus);
    row.ftsFill = static_cast<double>(n) / fts.fillSeconds;
    row.ftsBytesPerPosting = static_cast<double>(fts.bytes) / static_cast<double>(corpus.postings);
    row.ftsExact = meanMicros(shortTerms, [&](const std::string& t) { return fts.exact(t); }, row.ftsHitsExact);
    row.ftsSubstring =
        meanMicros(substrings, [&](const std::string& t) { return fts.substring(t); }, row.ftsHitsSubstring);
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    bool study = false;
    for (int i = 1; i < argc; ++i) {
        // Any argument other than the flag is read as a size, so the flag may stand before or
        // after the sizes.
        if (std::string(argv[i]) == "--filing-threads") study = true;
        else sizes.push_back(static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10)));
    }
    if (sizes.empty()) sizes = {1000, 10000, 50000};

    // The fixed seed gives the words the same ranks in each run, which keeps runs with the same
    // dictionary comparable.
    std::mt19937_64 random(42);
    ZipfWords zipf(loadDictionary(), random);
    if (zipf.words().empty()) {
        std::fprintf(stderr, "no dictionary at /usr/share/dict/american-english (package wamerican)\n");
        return 1;
    }
    const auto detector = glimmora::text::DateDetector::create("UTC");
    if (!detector) {
        std::fprintf(stderr, "no date detector\n");
        return 1;
    }
    const std::vector<DatePhrase> phrases = datePhrases(*detector);
    std::printf("%zu dictionary words, Zipf s=%.1f, %zu words and %zu dates per item, %zu date phrases\n",
                zipf.words().size(), zipfExponent, wordsPerItem, datesPerItem, phrases.size());

    if (study) {
        for (std::size_t n : sizes) filingStudy(n, zipf, phrases, detector);
        return 0;
    }
    std::vector<Row> rows;
    for (std::size_t n : sizes) {
        // Progress goes to stderr, so redirected standard output holds only the tables.
        std::fprintf(stderr, "N=%zu ...\n", n);
        rows.push_back(measure(n, zipf, phrases, detector));
    }

    // All sizes are measured before this heading is printed, because both tables and the list of
    // hits go through the same rows.
    std::printf("\n%8s %12s %9s %12s %11s %9s %12s %12s %15s\n", "N", "filing it/s", "exact us", "substring us",
                "two-term us", "date us", "bytes/post", "FTS5 ex us", "FTS5 substr us");
    for (const Row& r : rows) {
        std::printf("%8zu %12.0f %9.1f %12.1f %11.1f %9.1f %12.1f %12.1f %15.1f\n", r.n, r.filing, r.exact,
                    r.substring, r.twoTerms, r.date, r.bytesPerPosting, r.ftsExact, r.ftsSubstring);
    }
    std::printf("\n%8s %8s %12s %12s %12s %12s %12s %10s %12s %12s %12s %10s %10s\n", "N", "keys", "filing 4thr",
                "WordNet it/s", "WN exact us", "scan sub us", "freq ex us", "B/item", "RSS B/post", "FTS5 fill/s",
                "FTS5 B/post", "remove us", "refile us");
    for (const Row& r : rows) {
        std::printf("%8zu %8zu %12.0f %12.0f %12.1f %12.1f %12.1f %10.0f %12.1f %12.0f %12.1f %10.1f %10.1f\n", r.n,
                    r.keys, r.filingThreaded, r.filingWordNet, r.exactWordNet, r.scanSubstring, r.exactFrequent,
                    r.bytesPerItem, r.rssPerPosting, r.ftsFill, r.ftsBytesPerPosting, r.removal, r.refiling);
    }
    std::printf("\nmean hits per query (index = FTS5 where both answer):\n");
    // The timings compare like with like only if both sides find the same items, so the hit counts
    // are printed side by side.
    for (const Row& r : rows) {
        std::printf("  N=%zu: exact %zu (FTS5 %zu), substring %zu (FTS5 %zu), two terms %zu, date %zu, "
                    "most frequent short word %zu\n",
                    r.n, r.hitsExact, r.ftsHitsExact, r.hitsSubstring, r.ftsHitsSubstring, r.hitsTwo, r.hitsDate,
                    r.hitsFrequent);
    }
    return 0;
}
