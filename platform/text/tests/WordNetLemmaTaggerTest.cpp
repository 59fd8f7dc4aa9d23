/*
 * Tests the WordNet lemmatizer, which maps a lower-case word to its base form, and the taggers,
 * which split text into tokens and attach such lemmas. Some tests use the installed database
 * through the shared instance and so depend on its contents, while the format test writes a small
 * database of its own. Taggings are flattened into strings such as "folders=folder" so that whole
 * results can be compared. The tagger's tokens are also checked against those of WordTokenizer,
 * once symbols and emoji are taken out.
 */
#include "platform/text/WordNetLemmaTagger.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/FakeLemmaTaggers.h"
#include "platform/text/WordTokenizer.h"
#include "testsupport/TestSupport.h"

namespace glimmora::text {
namespace {

using Lemma = std::optional<std::string>;

// A function that returns a value cannot use ASSERT, so this records the failure and still returns
// null. Callers that dereference the result have to stop on null themselves; a tagger takes null
// and then gives no lemmas.
std::shared_ptr<const WordNetLemmatizer> database() {
    auto lemmatizer = WordNetLemmatizer::shared();
    EXPECT_NE(lemmatizer, nullptr) << "the WordNet database is missing from " GLIMMORA_WORDNET_DIR;
    return lemmatizer;
}

TEST(WordNetLemmatizer, FollowsTheLemmaPolicy) {
    const auto lemmatizer = database();
    ASSERT_NE(lemmatizer, nullptr);
    // An empty result can mean that the word is already a base form or that it is unknown; the two
    // cannot be told apart. The three long words have 64, 64 and 65 letters.
    const std::pair<std::string, Lemma> cases[] = {
        // Base forms stay as typed, so typing them finds them.
        {"meeting", std::nullopt},
        {"data", std::nullopt},
        {"better", std::nullopt},
        {"building", std::nullopt},
        {"folder", std::nullopt},
        {"open", std::nullopt},
        // Inflections: regular detachment, then the irregular lists.
        {"folders", "folder"},
        {"files", "file"},
        {"boxes", "box"},
        {"studies", "study"},
        {"women", "woman"},
        {"searching", "search"},
        {"went", "go"},
        {"was", "be"},
        {"were", "be"},
        {"mice", "mouse"},
        {"children", "child"},
        {"geese", "goose"},
        {"biggest", "big"},
        // Participles that WordNet also lists as adjectives are read as the verb.
        {"opened", "open"},
        {"running", "run"},
        {"used", "use"},
        // Nothing to look up.
        {"", std::nullopt},
        {"xyzzies", std::nullopt},
        {"2020", std::nullopt},
        {"Folders", std::nullopt},  // callers lowercase first
        {"caf\u00E9s", std::nullopt},
        {std::string(64, 'a'), std::nullopt},
        {std::string(63, 'a') + "s", std::nullopt},
        {std::string(64, 'a') + "s", std::nullopt},
    };
    for (const auto& [word, expected] : cases) EXPECT_EQ(lemmatizer->lemma(word), expected) << word;
}

TEST(WordNetLemmatizer, SharedInstanceIsLoadedOnce) {
    const auto first = WordNetLemmatizer::shared();
    // Compares the pointers, not the contents. The first one is still held here, so this does not
    // show whether the instance outlives its last user.
    EXPECT_EQ(first, WordNetLemmatizer::shared());
}

TEST(WordNetLemmatizer, IsAbsentWithoutTheDatabase) {
    testsupport::TempDir empty;
    EXPECT_EQ(WordNetLemmatizer::load(empty.path()), nullptr);
    EXPECT_EQ(WordNetLemmatizer::load(empty.path() / "missing"), nullptr);
}

// Binary mode keeps each newline as one byte on every platform. The stream closes on return, so
// the file is complete before load reads it.
void write(const std::filesystem::path& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

TEST(WordNetLemmatizer, ReadsTheDatabaseFormat) {
    testsupport::TempDir dir;
    // Licence lines start with blanks and entries do not, so the words in the second line must not
    // be read as an entry.
    const std::string licence = "  1 This software and database is being provided to you  \n  2 cat s   \n";
    write(dir.path() / "index.noun", licence + "cat n 1 1 @ 1 0 02121620  \nice_cream n 1 0 1 0 07611358  \n"
                                           "mouse n 2 0 2 0 1 2  \nglass n 1 0 1 0 1  \n");
    write(dir.path() / "index.verb", licence + "run v 1 0 1 0 1  \nsearch v 1 0 1 0 1  \n");
    write(dir.path() / "index.adj", licence + "big a 1 0 1 0 1  \nsmall a 1 0 1 0 1  \n");
    write(dir.path() / "index.adv", licence);
    // Each line gives the inflected form first, then its base form.
    write(dir.path() / "noun.exc", "mice mouse\n");
    write(dir.path() / "verb.exc", "ran run\nrunning run\n");
    // No adj.exc or adv.exc: those irregular forms are simply unknown.
    const auto lemmatizer = WordNetLemmatizer::load(dir.path());
    ASSERT_NE(lemmatizer, nullptr);
    // Dropping es from searches gives the listed search, and dropping er from smaller gives small;
    // mice and ran come from the exception files. Dropping s from ice_creams would give a listed
    // entry too, yet no lemma is expected.
    const std::pair<std::string, Lemma> cases[] = {
        {"cats", "cat"},         {"mice", "mouse"}, {"ran", "run"},           {"running", "run"},
        {"searches", "search"},  {"smaller", "small"}, {"s", std::nullopt},      {"glass", std::nullopt},
        {"ice_creams", std::nullopt},  // collocations are not single tokens
        {"glas", std::nullopt},
    };
    for (const auto& [word, expected] : cases) EXPECT_EQ(lemmatizer->lemma(word), expected) << word;
}

TEST(WordNetLemmatizer, ServesManyThreadsAtOnce) {
    const auto lemmatizer = database();
    ASSERT_NE(lemmatizer, nullptr);
    const std::vector<std::string> words{"folders", "went", "meeting", "opened", "mice", "data", "running", "xyzzy"};
    std::vector<Lemma> expected;
    for (const auto& word : words) expected.push_back(lemmatizer->lemma(word));

    constexpr int kThreads = 8;
    // Sized before any thread starts. Each thread writes only to its own element, so no lock is
    // needed and the outer vectors never reallocate.
    std::vector<std::vector<Lemma>> seen(kThreads);
    std::vector<std::vector<TaggedToken>> tagged(kThreads);
    {
        // The threads join when this block ends, so the checks below read the results only after
        // all writing is done.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is copied because the loop goes on changing it; what is captured by reference
            // outlives the threads.
            threads.emplace_back([&, t] {
                WordNetLemmaTagger tagger(lemmatizer);
                for (int round = 0; round < 200; ++round) {
                    for (const auto& word : words) {
                        const Lemma lemma = lemmatizer->lemma(word);
                        // Only the first round is kept, so seen[t] has one entry per word, as
                        // expected does, and not 200.
                        if (round == 0) seen[t].push_back(lemma);
                    }
                    // Overwritten in each round, so the checks below see the tagging of the last
                    // one.
                    tagged[t] = tagger.tag("the folders were opened", OmitWhitespace);
                }
            });
        }
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], expected);
        // Asserted before indexing: the four tokens are the, folders, were and opened.
        ASSERT_EQ(tagged[t].size(), 4u);
        EXPECT_EQ(tagged[t][1].lemma, Lemma("folder"));
        EXPECT_EQ(tagged[t][3].lemma, Lemma("open"));
    }
}

// What a caller sees of a tagging: each token, with "=lemma" when it has one.
std::vector<std::string> describe(const std::vector<TaggedToken>& tokens) {
    std::vector<std::string> out;
    for (const auto& token : tokens) out.push_back(token.lemma ? token.text + "=" + *token.lemma : token.text);
    return out;
}

TEST(WordNetLemmaTagger, EnumeratesWhatTheOptionsKeep) {
    WordNetLemmaTagger tagger(database());
    const std::string text = "the folders,  opened!\u200B\t2020 \U0001F600";
    struct Case {
        unsigned options;
        std::vector<std::string> tokens;
    };
    // The two spaces after the comma form one token. U+200B counts as other, not as white space:
    // it survives OmitWhitespace and goes with OmitOther, as the emoji does. The digits survive
    // all three omissions.
    const Case cases[] = {
        {TagOptionsNone,
         {"the", " ", "folders=folder", ",", "  ", "opened=open", "!", "\u200B", "\t", "2020", " ", "\U0001F600"}},
        {OmitWhitespace, {"the", "folders=folder", ",", "opened=open", "!", "\u200B", "2020", "\U0001F600"}},
        {OmitPunctuation,
         {"the", " ", "folders=folder", "  ", "opened=open", "\u200B", "\t", "2020", " ", "\U0001F600"}},
        {OmitOther, {"the", " ", "folders=folder", ",", "  ", "opened=open", "!", "\t", "2020", " "}},
        {OmitPunctuation | OmitWhitespace | OmitOther, {"the", "folders=folder", "opened=open", "2020"}},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(tagger.tag(text, c.options)), c.tokens) << c.options;
    EXPECT_TRUE(tagger.tag("", TagOptionsNone).empty());
    EXPECT_EQ(describe(tagger.tag(" ", OmitWhitespace)), std::vector<std::string>{});
}

TEST(WordNetLemmaTagger, WithAllOmissionsGivesTheTokenizersTokensButItsSymbolsAndEmoji) {
    struct Case {
        std::string text;
        std::vector<std::string> symbols;  // tokens of the tokenizer that the tagger omits
    };
    const Case cases[] = {
        {"Meeting on 12 March 2020, 10:30 \u2014 see john.doe@example.com!", {}},
        {"+10 -10 10.5 $5 \u00A9 a+b=c \u201Cquoted\u201D (paren) [x] c++ 5\u00B0C \u00BD", {"+", "$", "\u00A9", "+", "=", "+", "+", "\u00B0"}},
        {"\U0001F44D\U0001F3FD\u00A0\U0001F468\u200D\U0001F469 caf\u00E9 \u6771\u4EAC\u90FD\u306B\u4F4F\u3093\u3067 \u2764\uFE0F \U0001F1E9\U0001F1EA",
         {"\U0001F44D\U0001F3FD", "\U0001F468\u200D\U0001F469", "\u2764\uFE0F", "\U0001F1E9\U0001F1EA"}},
        {"tab\tnew\nline\r\nx\u200By\u2028z\u00ADw", {}},
        {"e\u0301 \u0301 1\uFE0F\u20E3", {}},
    };
    WordTokenizer tokenizer;
    // All three taggers have to cut the text alike. Only token texts are compared, so their
    // different lemmas do not matter.
    std::vector<std::unique_ptr<LemmaTagger>> taggers;
    taggers.push_back(std::make_unique<WordNetLemmaTagger>(database()));
    taggers.push_back(std::make_unique<NoLemmaTagger>());
    taggers.push_back(std::make_unique<FixedLemmaTagger>(std::map<std::string, std::string>{}));
    for (const auto& [text, symbols] : cases) {
        tokenizer.setString(text);
        std::vector<std::string> words;
        std::vector<std::string> omitted;
        // Tokens are sorted by text, so each occurrence of a listed symbol goes to omitted; the
        // comparison after the loop then checks order and number.
        for (const std::string& token : tokenizer.tokens()) {
            (std::find(symbols.begin(), symbols.end(), token) != symbols.end() ? omitted : words).push_back(token);
        }
        EXPECT_EQ(omitted, symbols) << text;
        for (auto& tagger : taggers) {
            std::vector<std::string> tagged;
            for (const auto& token : tagger->tag(text, OmitPunctuation | OmitWhitespace | OmitOther)) tagged.push_back(token.text);
            EXPECT_EQ(tagged, words) << text;
        }
    }
}

TEST(WordNetLemmaTagger, GivesNoLemmasWithoutTheDatabase) {
    // Both words have lemmas in the database, so a lookup would show here as "=folder" or "=go".
    WordNetLemmaTagger tagger(nullptr);
    EXPECT_EQ(describe(tagger.tag("folders went", OmitWhitespace)), (std::vector<std::string>{"folders", "went"}));
}

TEST(FakeLemmaTaggers, GiveNoneOrTheirFixedLemmas) {
    NoLemmaTagger none;
    EXPECT_EQ(describe(none.tag("running folders", TagOptionsNone)),
              (std::vector<std::string>{"running", " ", "folders"}));
    FixedLemmaTagger fixed(std::map<std::string, std::string>{{"running", "run"}});
    // The fixed lemmas are matched by exact text, so the capital R finds nothing.
    EXPECT_EQ(describe(fixed.tag("running, Running", OmitWhitespace)),
              (std::vector<std::string>{"running=run", ",", "Running"}));
    EXPECT_EQ(describe(fixed.tag("running", OmitWhitespace)).back(), "running=run");
}

}  // namespace
}  // namespace glimmora::text
