/*
 * Exercises the index with string items, from filing through querying to removal. Words are filed
 * with a tagger the caller passes in, while queries use one from the factory given to the
 * constructor, so a test can set the two lemma tables apart. Dates are filed as instants and found
 * again through the detector that reads the query. Each hit adds a weight to its item, and the
 * sums decide the order of the results. Later tests compare two indexes built in different ways,
 * run several threads against one index and check the storage helpers directly.
 */
#include "GlimmoraCore/Index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GlimmoraCore/tests/RandomWords.h"
#include "platform/text/WordNetLemmaTagger.h"
#include "testsupport/FakeLemmaTaggers.h"

namespace glimmora {
namespace {

using ::testing::DoubleNear;
using testsupport::randomWord;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// Splits at ASCII spaces and punctuation; with no options the separators are tokens too,
// as with the real tagger. Gives the lemmas of its table and counts its calls.
class TableTagger : public text::LemmaTagger {
public:
    // The counter is borrowed, so it must outlive the tagger; null turns counting off. It counts
    // calls to tag, not tokens, which lets a test prove that a word was filed without asking the
    // tagger.
    explicit TableTagger(std::map<std::string, std::string> lemmas = {}, std::atomic<int>* calls = nullptr)
        : lemmas_(std::move(lemmas)), calls_(calls) {}

    std::vector<text::TaggedToken> tag(std::string_view utf8, unsigned options) override {
        if (calls_) ++*calls_;
        std::vector<text::TaggedToken> tokens;
        std::size_t i = 0;
        while (i < utf8.size()) {
            const bool word = isWordByte(utf8[i]);
            // A run of word bytes becomes one token, while each separator byte stands alone: with
            // no options "a, b" gives "a", ",", " " and "b". Starting at i + 1 also guarantees
            // progress on every pass.
            std::size_t j = i + 1;
            if (word) {
                while (j < utf8.size() && isWordByte(utf8[j])) ++j;
            }
            std::string token(utf8.substr(i, j - i));
            if (word) {
                const auto lemma = lemmas_.find(token);
                tokens.push_back({token, lemma == lemmas_.end() ? std::nullopt : std::optional(lemma->second)});
            } else if (options == text::TagOptionsNone) {
                tokens.push_back({token, std::nullopt});
            }
            i = j;
        }
        return tokens;
    }

private:
    static bool isWordByte(char c) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 up count as word bytes, so a multi-byte UTF-8 character is not cut in
        // two. The cast has to come first, because isalnum is undefined for a negative char.
        return b >= 0x80 || std::isalnum(b);
    }
    std::map<std::string, std::string> lemmas_;
    std::atomic<int>* calls_;
};

// Queries tag with the real segmentation and a fixed lemma table.
LemmaTaggerFactory factoryOf(std::map<std::string, std::string> lemmas = {}) {
    // The lambda holds its own copy of the table and builds a new tagger on each call, so no
    // tagger is shared between two calls.
    return [lemmas] { return std::make_unique<text::FixedLemmaTagger>(lemmas); };
}

using StringIndex = Index<std::string>;

std::shared_ptr<const text::DateDetector> utcDetector() {
    auto detector = text::DateDetector::create("UTC");
    // ASSERT_NE returns void and cannot be used in a function with a result, so a failure here
    // does not stop the test. Several callers therefore assert again before they dereference the
    // detector.
    EXPECT_NE(detector, nullptr);
    return detector;
}

// The instant the detector reads in a text, whatever time of day it gives a bare date.
text::Instant instantOf(const text::DateDetector& detector, std::string_view phrase) {
    const auto matches = detector.matches(phrase);
    EXPECT_EQ(matches.size(), 1u) << phrase;
    // EXPECT_EQ does not leave the function, and front() on an empty vector is undefined, so a
    // phrase without a match yields a default instant and the test goes on as failed.
    return matches.empty() ? text::Instant{} : matches.front().date;
}

// Files words without lemmas, since the tagger's table is empty. The tagger is destroyed on
// return, so insertWords must be done with it by then.
void file(StringIndex& index, const std::string& item, const WordSet& words) {
    TableTagger tagger;
    index.insertWords(words, item, tagger);
}

TEST(IndexTest, WeightsOfOneTermWithoutLemmas) {
    StringIndex index(nullptr, factoryOf());
    file(index, "F", {"folder"});
    file(index, "C", {"cat"});
    file(index, "G", {"category"});

    struct Case {
        const char* query;
        std::vector<std::pair<std::string, double>> expected;
    };
    // A key contains itself, so an exact hit on a term of four or more characters scores 1.0 + 0.1
    // = 1.1. "cat" has three, gets no substring search and stays at 1.0. "cats" finds nothing
    // because the term must lie inside the key, not the key inside the term.
    const Case cases[] = {
        {"folder", {{"F", 1.1}}},              // exact and substring
        {"Folder", {{"F", 1.1}}},              // the query lowercases itself
        {"fol", {}},                           // too short to search inside keys
        {"olde", {{"F", 0.1}}},                // substring only
        {"cat", {{"C", 1.0}}},                 // exact only; "category" not hit
        {"ateg", {{"G", 0.1}}},
        {"categ", {{"G", 0.1}}},
        {"cats", {}},
    };
    for (const Case& c : cases) {
        const auto scored = index.scoredQuery(c.query);
        // This has to be an ASSERT: the loop below runs over scored but also indexes expected, and
        // would read past its end if the sizes differed.
        ASSERT_EQ(scored.size(), c.expected.size()) << c.query;
        for (std::size_t i = 0; i < scored.size(); ++i) {
            EXPECT_EQ(scored[i].first, c.expected[i].first) << c.query;
            EXPECT_THAT(scored[i].second, DoubleNear(c.expected[i].second, 1e-9)) << c.query;
        }
    }
}

TEST(IndexTest, NewWordsAreFiledUnderTheirLemmaAndHeldWordsUnchanged) {
    std::atomic<int> calls{0};
    StringIndex index(nullptr, factoryOf({{"running", "run"}}));
    TableTagger tagger({{"running", "run"}}, &calls);

    index.insertWords({"running"}, "A", tagger);
    EXPECT_EQ(calls.load(), 1);
    // Known means held as a key, not seen before. "running" was filed only under its lemma "run",
    // so it still counts as unknown.
    const auto partition = index.partitionKnownWords({"run", "running"});
    EXPECT_THAT(partition.known, UnorderedElementsAre("run"));
    EXPECT_THAT(partition.unknown, UnorderedElementsAre("running"));

    index.insertWords({"run"}, "B", tagger);
    EXPECT_EQ(calls.load(), 1) << "a held word is filed without the tagger";

    // "run" (3 characters) is an exact hit for both; "running" is no key.
    const auto scored = index.scoredQuery("running");
    ASSERT_EQ(scored.size(), 2u);
    for (const auto& [item, score] : scored) EXPECT_THAT(score, DoubleNear(1.0, 1e-9)) << item;
    EXPECT_THAT(index.query("running"), UnorderedElementsAre("A", "B"));
}

TEST(IndexTest, WordsLongerThan64CharactersAreFiledWithoutALemma) {
    std::atomic<int> calls = 0;
    const std::string long65(65, 'x');
    // The table has a lemma for the 65-character word as well, so it is the length and not a
    // missing entry that keeps that word from the tagger. At 64 characters the tagger is asked,
    // and the word is filed under "short".
    TableTagger tagger({{"xx", "lemma"}, {std::string(64, 'x'), "short"}, {long65, "long"}}, &calls);
    StringIndex index(nullptr, factoryOf());
    index.insertWords({long65}, "A", tagger);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(index.query(long65), std::vector<std::string>{"A"});
    index.insertWords({std::string(64, 'x')}, "B", tagger);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(index.query("short"), std::vector<std::string>{"B"});
}

TEST(IndexTest, FilingSeveralItemsAtOnceFilesEachAsAloneWould) {
    const auto detector = utcDetector();
    const std::map<std::string, std::string> lemmas = {{"running", "run"}, {"folders", "folder"}};
    StringIndex oneByOne(detector, factoryOf());
    StringIndex together(detector, factoryOf());
    struct Entry {
        std::string item;
        WordSet words;
        std::vector<std::string> dates;
    };
    // The entries cover an item listed twice in one batch, one without words, one without dates,
    // and the same word in decomposed and composed form. B also holds "running" next to its lemma
    // "run", which A's words have already led to.
    const std::vector<Entry> entries = {
        {"A", {"running", "folders", "caf\u0065\u0301"}, {"12 March 2020"}},
        {"B", {"run", "running", "folder"}, {"12 March 2020", "13 March 2020"}},
        {"C", {}, {"13 March 2020"}},
        {"D", {"caf\u00e9", "zebra"}, {}},
        {"A", {"again"}, {}},
    };
    std::vector<StringIndex::Filing> filings;
    std::vector<DateSet> allDates;
    for (const Entry& e : entries) {
        DateSet dates;
        for (const std::string& phrase : e.dates) dates.insert(instantOf(*detector, phrase));
        TableTagger tagger(lemmas);
        oneByOne.insertDates(dates, e.item);
        oneByOne.insertWords(e.words, e.item, tagger);
        allDates.push_back(dates);
    }
    // The filings are built only after allDates has stopped growing, so its elements stay in place
    // whether a Filing copies them or refers to them.
    for (std::size_t i = 0; i < entries.size(); ++i) filings.push_back({entries[i].item, entries[i].words, allDates[i]});
    TableTagger tagger(lemmas);
    together.insertAll(filings, tagger);
    for (const std::string query : {"run", "running", "folder", "caf\u00e9", "zebra", "again", "12 March 2020",
                                    "13 March 2020 folder", "unde"}) {
        auto expected = oneByOne.scoredQuery(query);
        auto actual = together.scoredQuery(query);
        // Sorting by item takes the order of ties out of the comparison; only the items and their
        // scores have to agree.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, expected) << query;
    }
    // Equal answers could still hide surplus keys, for instance a word filed under both itself and
    // its lemma, so the key counts are compared too.
    EXPECT_EQ(together.statistics().keys, oneByOne.statistics().keys);
}

TEST(IndexTest, QueryReferencesNameTheIndexsOwnItemsInTheQuerysOrder) {
    StringIndex index(nullptr, factoryOf());
    file(index, "A", {"folder", "open"});
    file(index, "B", {"folder"});
    // A matches both terms and scores 2.2, B matches one and scores 1.1, so the expected order
    // rests on the scores and not on a tie.
    const auto references = index.queryReferences("open folder");
    std::vector<std::string> named;
    for (const std::string& item : references) named.push_back(item);
    EXPECT_EQ(named, index.query("open folder"));
    EXPECT_EQ(named, (std::vector<std::string>{"A", "B"}));
    // The same stored item every time.
    EXPECT_EQ(&index.queryReferences("folder").front().get(), &references.front().get());
}

// Earlier tokens do not matter, so a filed word that splits into several tokens takes the lemma of
// its last one. The "b " case also shows that lemmaOf tags with no options, since TableTagger
// returns separators only then.
TEST(IndexTest, LemmaIsTheTagOfTheLastToken) {
    TableTagger tagger({{"b", "bee"}, {"a", "ay"}});
    EXPECT_EQ(StringIndex::lemmaOf(tagger, "a b"), "bee");
    EXPECT_EQ(StringIndex::lemmaOf(tagger, "b a"), "ay");
    EXPECT_EQ(StringIndex::lemmaOf(tagger, "b "), std::nullopt) << "the last token is the space";
    EXPECT_EQ(StringIndex::lemmaOf(tagger, ""), std::nullopt);
    EXPECT_EQ(StringIndex::lemmaOf(tagger, "c"), std::nullopt);
}

TEST(IndexTest, QueryTermsAreTokensAndTheirLemmasOnce) {
    TableTagger tagger({{"running", "run"}, {"mice", "mouse"}});
    // The table holds lower-case words only, so "mouse" can appear only if the query is lowercased
    // before it is tagged. "running" occurs twice in the text but once among the terms.
    EXPECT_THAT(StringIndex::queryTerms(tagger, "Running MICE, running!"),
                UnorderedElementsAre("running", "run", "mice", "mouse"));
    EXPECT_THAT(StringIndex::queryTerms(tagger, "  ,.;  "), IsEmpty());
}

TEST(IndexTest, WeightedResultsTable) {
    const StringIndex::ItemSet exact{"both", "exact"};
    const StringIndex::ItemSet substring{"both", "inside"};
    EXPECT_THAT(StringIndex::weightedResults(exact, substring),
                UnorderedElementsAre(detail::QueryResult<std::string>{"both", 1.1}, detail::QueryResult<std::string>{"exact", 1.0},
                                     detail::QueryResult<std::string>{"inside", 0.1}));
    EXPECT_THAT(StringIndex::weightedResults({}, {}), IsEmpty());
}

TEST(IndexTest, QueryResultsDifferByValueOrWeight) {
    const detail::QueryResult<std::string> a{"x", 1.0};
    EXPECT_EQ(a, (detail::QueryResult<std::string>{"x", 1.0}));
    EXPECT_NE(a, (detail::QueryResult<std::string>{"x", 1.1}));
    EXPECT_NE(a, (detail::QueryResult<std::string>{"y", 1.0}));
    // The third element equals the first, so three entries leave two. This holds only as long as
    // equal results also hash alike.
    std::unordered_set<detail::QueryResult<std::string>> set{a, {"x", 1.1}, {"x", 1.0}};
    EXPECT_EQ(set.size(), 2u);
}

TEST(IndexTest, TermMatchesSeparatesExactAndSubstringHits) {
    StringIndex index(nullptr, factoryOf());
    file(index, "A", {"note"});
    file(index, "B", {"notebook"});
    file(index, "C", {"no"});
    const auto matches = index.termMatches("note");
    EXPECT_THAT(matches.exact, UnorderedElementsAre("A"));
    EXPECT_THAT(matches.substring, UnorderedElementsAre("A", "B"));
    // "note" and "notebook" both contain "no", so the empty substring set shows that the length
    // limit applies in termMatches and not just in scored queries.
    const auto shortMatches = index.termMatches("no");
    EXPECT_THAT(shortMatches.exact, UnorderedElementsAre("C"));
    EXPECT_THAT(shortMatches.substring, IsEmpty());
}

TEST(IndexTest, ScoresAddUpAndOrderTheResults) {
    StringIndex index(nullptr, factoryOf());
    file(index, "two", {"alpha", "cat"});       // 1.1 + 1.0
    file(index, "one", {"alpha"});              // 1.1
    file(index, "tenth", {"alphabet"});         // 0.1
    file(index, "none", {"gamma"});
    const auto scored = index.scoredQuery("alpha cat");
    ASSERT_EQ(scored.size(), 3u);
    EXPECT_EQ(scored[0].first, "two");
    EXPECT_THAT(scored[0].second, DoubleNear(2.1, 1e-9));
    EXPECT_EQ(scored[1].first, "one");
    EXPECT_THAT(scored[1].second, DoubleNear(1.1, 1e-9));
    EXPECT_EQ(scored[2].first, "tenth");
    EXPECT_THAT(scored[2].second, DoubleNear(0.1, 1e-9));
    EXPECT_THAT(index.query("alpha cat"), ElementsAre("two", "one", "tenth"));
}

// A repeated posting does not raise the score of a word hit. Dates differ: the same date filed
// twice for an item counts twice, as QueryDatesCountPerOccurrence shows.
TEST(IndexTest, AnItemFiledTwiceUnderAWordGetsOneWeight) {
    StringIndex index(nullptr, factoryOf());
    file(index, "A", {"word"});
    file(index, "A", {"word"});
    EXPECT_THAT(index.scoredQuery("word"), ElementsAre(Pair("A", DoubleNear(1.1, 1e-9))));
    EXPECT_EQ(index.statistics().wordPostings, 2u) << "listed once per insertion";
}

TEST(IndexTest, EmptyAndSeparatorOnlyQueriesFindNothing) {
    StringIndex index(utcDetector(), factoryOf());
    file(index, "A", {"word"});
    EXPECT_THAT(index.query(""), IsEmpty());
    EXPECT_THAT(index.query("   "), IsEmpty());
    EXPECT_THAT(index.query(" ,.! "), IsEmpty());
}

TEST(IndexTest, QueryDatesCountPerOccurrence) {
    const auto detector = utcDetector();
    ASSERT_NE(detector, nullptr);
    StringIndex index(detector, factoryOf());
    const text::Instant march = instantOf(*detector, "12 March 2020");
    index.insertDates({march}, "once");
    index.insertDates({march}, "twice");
    index.insertDates({march}, "twice");
    index.insertDates({instantOf(*detector, "13 March 2020")}, "other");

    const auto single = index.scoredQuery("12 March 2020");
    ASSERT_EQ(single.size(), 2u);
    EXPECT_THAT(single, UnorderedElementsAre(Pair("twice", DoubleNear(2.2, 1e-9)), Pair("once", DoubleNear(1.1, 1e-9))));
    EXPECT_EQ(single.front().first, "twice");

    // Filings and mentions multiply: two filings times two mentions times 1.1 is 4.4 for "twice",
    // and one times two times 1.1 is 2.2 for "once". No words were filed, so the parts of the date
    // add nothing as plain terms.
    const auto repeated = index.scoredQuery("12 March 2020 or 12 March 2020");
    EXPECT_THAT(repeated,
                UnorderedElementsAre(Pair("twice", DoubleNear(4.4, 1e-9)), Pair("once", DoubleNear(2.2, 1e-9))));
}

TEST(IndexTest, AQueryDateFindsEveryDateOfThatCalendarDayInTheLocalZone) {
    const auto berlin = text::DateDetector::create("Europe/Berlin");
    ASSERT_NE(berlin, nullptr);
    StringIndex index(berlin, factoryOf());
    // The calendar day is the one in Berlin, which is an hour ahead of UTC in November: 23:30 UTC
    // on the 14th is 00:30 on the 15th there. "twice" has two instants on the same day and so
    // collects 1.1 for each.
    const std::map<std::string, std::vector<std::string>> filed = {
        {"mail", {"Tue, 14 Nov 2023 09:41:07 +0100"}},
        {"log", {"2023-11-14 14:22"}},
        {"bare", {"November 14, 2023"}},
        {"twice", {"2023-11-14 08:00", "2023-11-14 18:00"}},
        {"after midnight here", {"2023-11-14T23:30:00Z"}},
        {"day before", {"2023-11-13 23:59"}},
    };
    for (const auto& [item, phrases] : filed) {
        DateSet dates;
        for (const std::string& phrase : phrases) dates.insert(instantOf(*berlin, phrase));
        index.insertDates(dates, item);
    }
    struct Case {
        std::string query;
        std::map<std::string, double> scores;
    };
    // The time of day in a query plays no part: asking for 23:59 finds the same items with the
    // same scores as the bare date.
    const Case cases[] = {
        {"2023-11-14", {{"mail", 1.1}, {"log", 1.1}, {"bare", 1.1}, {"twice", 2.2}}},
        {"Tue Nov 14 2023 at 23:59", {{"mail", 1.1}, {"log", 1.1}, {"bare", 1.1}, {"twice", 2.2}}},
        {"15 November 2023", {{"after midnight here", 1.1}}},
        {"2023-11-13", {{"day before", 1.1}}},
        {"2023-11-16", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        std::map<std::string, double> scores;
        for (const auto& [item, score] : index.scoredQuery(c.query)) scores[item] = score;
        // Equal sizes plus a match for each expected item rule out surplus hits. The size has to
        // be checked before the loop, because scores[item] inserts an item that is absent.
        ASSERT_EQ(scores.size(), c.scores.size());
        for (const auto& [item, score] : c.scores) EXPECT_THAT(scores[item], DoubleNear(score, 1e-9)) << item;
    }
}

TEST(IndexTest, SymbolsAndEmojiAreNoQueryTerms) {
    StringIndex index(nullptr, factoryOf());
    // Filing keeps them: the word processing hands over every token.
    file(index, "dollar", {"$", "5"});
    file(index, "plus", {"+", "d"});
    file(index, "cpp", {"c", "+"});
    file(index, "thumb", {"\U0001F44D", "ok"});
    struct Case {
        std::string query;
        std::vector<std::string> found;
    };
    // The symbols are held as keys, but a query does not look them up. "a+b" therefore misses
    // "plus", and "c++" finds "cpp" through "c" alone, although both items hold "+".
    const Case cases[] = {
        {"$100", {}},
        {"a+b", {}},
        {"c++", {"cpp"}},
        {"\U0001F44D", {}},
        {"ok \U0001F44D", {"thumb"}},
        {"5 $", {"dollar"}},
    };
    for (const Case& c : cases) EXPECT_EQ(index.query(c.query), c.found) << c.query;
}

TEST(IndexTest, WithoutADetectorQueriesFindNoDates) {
    const auto detector = utcDetector();
    ASSERT_NE(detector, nullptr);
    StringIndex index(nullptr, factoryOf());
    // Filing takes instants that have already been read, so it works with a null detector; only
    // finding dates in the query text depends on one.
    index.insertDates({instantOf(*detector, "12 March 2020")}, "dated");
    EXPECT_THAT(index.query("12 March 2020"), IsEmpty());
}

TEST(IndexTest, DatesAndWordsAddUp) {
    const auto detector = utcDetector();
    ASSERT_NE(detector, nullptr);
    StringIndex index(detector, factoryOf());
    index.insertDates({instantOf(*detector, "12 March 2020")}, "A");
    file(index, "A", {"meeting"});
    file(index, "B", {"meeting"});
    const auto scored = index.scoredQuery("meeting 12 March 2020");
    ASSERT_GE(scored.size(), 2u);
    EXPECT_EQ(scored[0].first, "A");
    EXPECT_GT(scored[0].second, scored[1].second);
}

TEST(IndexTest, RemovedItemsAreNotFoundAndTheirKeysStay) {
    const auto detector = utcDetector();
    ASSERT_NE(detector, nullptr);
    StringIndex index(detector, factoryOf());
    const text::Instant march = instantOf(*detector, "12 March 2020");
    file(index, "gone", {"solitary", "shared"});
    index.insertDates({march}, "gone");
    file(index, "kept", {"shared"});
    index.removeItem("gone");
    // Removing an item the index does not hold must leave the other items as they were.
    index.removeItem("never filed");

    EXPECT_THAT(index.query("solitary"), IsEmpty());
    EXPECT_THAT(index.query("shared"), ElementsAre("kept"));
    EXPECT_THAT(index.query("12 March 2020"), IsEmpty());
    EXPECT_THAT(index.partitionKnownWords({"solitary"}).known, UnorderedElementsAre("solitary"));

    // A word equal to a key left empty is held, so it is filed without the tagger.
    std::atomic<int> calls{0};
    TableTagger counting({}, &calls);
    index.insertWords({"solitary"}, "later", counting);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_THAT(index.query("solitary"), ElementsAre("later"));

    // Filed again after its removal, the item is found again.
    file(index, "gone", {"shared"});
    EXPECT_THAT(index.query("shared"), UnorderedElementsAre("gone", "kept"));
}

TEST(IndexTest, AReadAfterAChangeSeesIt) {
    StringIndex index(nullptr, factoryOf());
    // Each query follows its change directly, with no wait in between, so an insertion or removal
    // that has returned must be visible to the next read. The many rounds give a late update more
    // chances to show.
    for (int i = 0; i < 200; ++i) {
        const std::string item = "item" + std::to_string(i);
        file(index, item, {"word" + std::to_string(i)});
        ASSERT_THAT(index.query("word" + std::to_string(i)), ElementsAre(item));
        index.removeItem(item);
        ASSERT_THAT(index.query("word" + std::to_string(i)), IsEmpty());
    }
}

// No query runs before the index goes out of scope, so nothing here asks for the changes to be
// completed before the destructor. There is nothing to assert: the test passes by ending without a
// crash or a hang.
TEST(IndexTest, DestroyingWithChangesStillQueuedIsSafe) {
    for (int round = 0; round < 20; ++round) {
        StringIndex index(nullptr, factoryOf());
        for (int i = 0; i < 50; ++i) {
            file(index, "i" + std::to_string(i), {"shared", "w" + std::to_string(i)});
            // i / 2 names an item filed in this round already, so each removal concerns an item
            // whose own insertion may be recent: i = 10 removes "i5".
            if (i % 5 == 0) index.removeItem("i" + std::to_string(i / 2));
        }
    }
}

TEST(IndexTest, CanonicallyEquivalentTextMatches) {
    StringIndex index(nullptr, factoryOf());
    const std::string composed = "caf\xC3\xA9";     // é as one code point
    const std::string decomposed = "cafe\xCC\x81";  // e + combining acute
    file(index, "composed", {composed});
    // "café" has four characters, just enough for a substring search. The query below thus scores
    // 1.1 on the composed key and 0.1 on the one with the added "s", even though its bytes differ
    // from the composed key.
    file(index, "decomposed", {decomposed + "s"});
    EXPECT_THAT(index.partitionKnownWords({decomposed}).known, UnorderedElementsAre(decomposed));
    EXPECT_THAT(index.scoredQuery(decomposed), ElementsAre(Pair("composed", DoubleNear(1.1, 1e-9)),
                                                           Pair("decomposed", DoubleNear(0.1, 1e-9))));
    EXPECT_THAT(index.query(composed + "s"), ElementsAre("decomposed"));
}

TEST(IndexTest, ConcurrentFilingRemovalAndQueries) {
    StringIndex index(nullptr, factoryOf({{"running", "run"}}));
    constexpr int writers = 4;
    constexpr int itemsPerWriter = 150;
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            TableTagger tagger(std::map<std::string, std::string>{{"running", "run"}});
            for (int i = 0; i < itemsPerWriter; ++i) {
                // The closing "z" keeps one name from being part of another. Without it a query
                // for "w1i1" would also hit "w1i10" as a substring, and the last check could not
                // expect a single item.
                const std::string item = "w" + std::to_string(w) + "i" + std::to_string(i) + "z";
                index.insertWords({"common", "running", "word" + std::to_string(i % 17), item}, item, tagger);
                if (i % 3 == 0) index.removeItem(item);
            }
        });
    }
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const auto results = index.scoredQuery("common word3 runs");
                // The order by score must hold in every answer, even while writers change the
                // index. A failed ASSERT here ends only this reader's lambda, not the whole test.
                for (std::size_t i = 1; i < results.size(); ++i) ASSERT_GE(results[i - 1].second, results[i].second);
                (void)index.termMatches("word");
            }
        });
    }
    // The writers are joined first so that the readers keep querying for as long as anything is
    // being written. Joining the readers before done is set would wait forever.
    for (auto& t : threads) t.join();
    done = true;
    for (auto& t : readers) t.join();

    const auto common = index.query("common");
    // i % 3 == 0 removes 50 of each writer's 150 items, which leaves 4 * 100 = 400. The formula
    // needs itemsPerWriter to be a multiple of 3: for 151 items 51 would go, but the division
    // gives 50.
    EXPECT_EQ(common.size(), static_cast<std::size_t>(writers * (itemsPerWriter - itemsPerWriter / 3)));
    EXPECT_EQ(index.query("run").size(), common.size());
    EXPECT_THAT(index.query("w1i0z"), IsEmpty());
    EXPECT_THAT(index.query("w1i1z"), ElementsAre("w1i1z"));
}

TEST(IndexTest, EqualScoresComeInTheTieOrderWhateverTheFilingOrder) {
    // Items filed in a shuffled order, in rounds with queries between them (so the order is
    // extended, not only built once), some removed; the tie order is the name, descending.
    std::mt19937 random(20240607);
    const auto later = [](const std::string& a, const std::string& b) { return a > b; };
    StringIndex ordered(nullptr, factoryOf(), SubstringLookup::keyGrams, later);
    // Filed exactly like the other index but given no tie order, this one supplies the scores; the
    // test then sorts them itself to get the expected order.
    StringIndex plain(nullptr, factoryOf());
    std::vector<int> numbers(400);
    for (int i = 0; i < 400; ++i) numbers[static_cast<std::size_t>(i)] = i;
    std::shuffle(numbers.begin(), numbers.end(), random);
    // "common" hits most items (the dense path), "rare…" few (the sorted path), and the
    // substring and the lemma-free second term give several distinct scores.
    const std::vector<std::string> queries = {"common", "rare3", "commonplace", "ommo", "common rare3 shared7", "nothing"};
    std::size_t filed = 0;
    // The rounds must add up to the 400 numbers, or numbers[filed] would run past the end. The
    // round of one item tests the smallest possible extension of an existing order.
    for (const std::size_t round : {std::size_t{150}, std::size_t{1}, std::size_t{249}}) {
        for (std::size_t end = filed + round; filed < end; ++filed) {
            const int n = numbers[filed];
            const std::string name = "item" + std::to_string(n);
            WordSet words = {"shared" + std::to_string(n % 11), "rare" + std::to_string(n % 40)};
            if (n % 5 != 0) words.insert("common");
            if (n % 3 == 0) words.insert("commonplace");
            file(ordered, name, words);
            file(plain, name, words);
            if (n % 13 == 0) {
                ordered.removeItem(name);
                plain.removeItem(name);
            }
        }
        for (const std::string& query : queries) {
            auto expected = plain.scoredQuery(query);
            std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
                // Item names are unique, so the name settles every tie and exactly one order is
                // right. Scores are compared without a tolerance, so both indexes must arrive at
                // identical sums.
                return a.second != b.second ? a.second > b.second : later(a.first, b.first);
            });
            ASSERT_EQ(ordered.scoredQuery(query), expected) << query << " after " << filed;
            std::vector<std::string> names;
            for (const auto& entry : expected) names.push_back(entry.first);
            ASSERT_EQ(ordered.query(query), names) << query;
        }
    }
}

TEST(IndexTest, GramListsFindWhatTheScanFinds) {
    std::mt19937 random(20201212);
    StringIndex withGrams(nullptr, factoryOf(), SubstringLookup::keyGrams);
    StringIndex withScan(nullptr, factoryOf(), SubstringLookup::scan);
    for (int item = 0; item < 300; ++item) {
        WordSet words;
        for (int w = 0; w < 8; ++w) words.insert(randomWord(random, 1, 12));
        const std::string name = "i" + std::to_string(item);
        file(withGrams, name, words);
        file(withScan, name, words);
        // The item removed was filed earlier, apart from item 0, which removes itself: item 14
        // removes "i7". Both indexes see the same sequence, so they must also agree on keys that
        // have lost items.
        if (item % 7 == 0) {
            withGrams.removeItem("i" + std::to_string(item / 2));
            withScan.removeItem("i" + std::to_string(item / 2));
        }
    }
    int nonEmpty = 0;
    for (int q = 0; q < 600; ++q) {
        const std::string term = q % 4 == 0 ? randomWord(random, 1, 3) : randomWord(random, 4, 5);
        const auto a = withGrams.termMatches(term);
        const auto b = withScan.termMatches(term);
        ASSERT_EQ(a.exact, b.exact) << term;
        ASSERT_EQ(a.substring, b.substring) << term;
        if (!a.substring.empty()) ++nonEmpty;
        const auto scoredA = withGrams.scoredQuery(term);
        const auto scoredB = withScan.scoredQuery(term);
        ASSERT_EQ(scoredA, scoredB) << term;
    }
    // Two empty results always agree, so without this floor the comparison could pass without a
    // single substring hit.
    EXPECT_GT(nonEmpty, 50) << "the random data should exercise substring hits";
}

TEST(IndexStorageTest, ContainmentAgreesWithTheTextLayer) {
    std::mt19937 random(99);
    for (int i = 0; i < 2000; ++i) {
        // Both strings are brought to NFC first, so the storage helpers are compared with the text
        // layer on normalised text only.
        const std::string haystack = text::toNFC(randomWord(random, 0, 8));
        const std::string needle = text::toNFC(randomWord(random, 1, 3));
        ASSERT_EQ(detail::IndexStorage::containsText(haystack, needle), text::contains(haystack, needle))
            << haystack << " / " << needle;
        ASSERT_EQ(detail::IndexStorage::characterCount(haystack), text::graphemeCount(haystack)) << haystack;
    }
    EXPECT_TRUE(detail::IndexStorage::containsText("notebook", "ebo"));
    EXPECT_FALSE(detail::IndexStorage::containsText("notebook", "Note"));
}

TEST(IndexStorageTest, OrderByScoreIsHighestFirstThenInTheOrderGiven) {
    for (const std::size_t distinct : {std::size_t{3}, std::size_t{40}}) {
        std::vector<detail::IndexStorage::Scored> scored;
        // 7 shares no factor with 3 or 40, so every residue occurs: three scores with 66 or 67
        // items each, or forty with five each. Ids go in ascending, so within a tie they must come
        // out ascending.
        for (detail::IndexStorage::ItemId id = 0; id < 200; ++id) scored.push_back({id, 0.1 * static_cast<double>((id * 7) % distinct)});
        detail::IndexStorage::orderByScore(scored);
        ASSERT_EQ(scored.size(), 200u);
        for (std::size_t i = 1; i < scored.size(); ++i) {
            const auto& a = scored[i - 1];
            const auto& b = scored[i];
            ASSERT_TRUE(a.score > b.score || (a.score == b.score && a.item < b.item)) << distinct << " at " << i;
        }
    }
}

TEST(IndexTest, TheDefaultIndexLemmatisesWithWordNet) {
    if (!text::WordNetLemmatizer::shared()) GTEST_SKIP() << "no WordNet database";
    Index<std::string> index;
    text::WordNetLemmaTagger tagger;
    index.insertWords({"running", "mice"}, "A", tagger);
    EXPECT_THAT(index.partitionKnownWords({"run", "mouse", "running"}).known, UnorderedElementsAre("run", "mouse"));
    // "runs" was not filed; it finds A because the default index reduces the query word to "run",
    // the key under which "running" was filed.
    EXPECT_THAT(index.query("runs"), ElementsAre("A"));
    EXPECT_THAT(index.query("mouse"), ElementsAre("A"));
}

}  // namespace
}  // namespace glimmora
