/*
 * Checks how lines of recognised text turn into one set of lowercased words and one set of dates.
 * The tests on words send their lines through the process helper with a context that has no date
 * detector, so the date set stays empty, while two others build a context on a UTC detector. The
 * variant generator and the integer rule are also called directly, because the resulting set hides
 * the order of the variants and the reason a token got none.
 */
#include "GlimmoraCore/WordProcessor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glimmora {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

SearchableRepresentation process(const std::vector<std::string>& lines, const IndexContext& context) {
    text::WordTokenizer tokenizer;
    return WordProcessor::handleWords(lines, tokenizer, context);
}

// The context is a function-local static, so the callers share one instance and the returned
// reference stays valid after the call.
const IndexContext& noDetector() {
    static const IndexContext context(nullptr);
    return context;
}

// EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value. A null
// detector is therefore still returned, and a test that dereferences it has to assert first.
std::shared_ptr<const text::DateDetector> utcDetector() {
    auto detector = text::DateDetector::create("UTC");
    EXPECT_NE(detector, nullptr);
    return detector;
}

TEST(WordProcessorTest, ConfusionVariantsOfOneToken) {
    const std::string zerosAndOnes = "1010101010101010101010101";  // 25 digits: too long for 64 bits
    std::vector<std::string> zeroVariants;
    std::string current = zerosAndOnes;
    // Each pass turns one more 0 into o and keeps the earlier replacements, so 1010 would give
    // 1o10 and then 1o1o, but not 101o. The variants grow with the number of zeros, not with their
    // combinations.
    for (std::size_t at = current.find('0'); at != std::string::npos; at = current.find('0', at + 1)) {
        current[at] = 'o';
        zeroVariants.push_back(current);
    }
    // The digits alternate and both start and end with 1, so 13 of the 25 are ones and 12 are
    // zeros.
    ASSERT_EQ(zeroVariants.size(), 12u);
    zeroVariants.push_back(zerosAndOnes);

    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    // The replacements are 0 to o, a to o and r to n, each applied on its own to the original
    // token: "Area" gives "areo" and "anea" but never "aneo". "2020" is an integer and keeps its
    // zeros, while "10.5" is not and gains "1o.5".
    const std::vector<Case> cases = {
        {"b00k", {"b00k", "bo0k", "book"}},
        {"error", {"error", "enror", "ennor", "ennon"}},
        {"Area", {"area", "areo", "anea"}},
        {"ARRAY", {"array"}},
        {"2020", {"2020"}},
        {"10.5", {"10.5", "1o.5"}},
        {"radar", {"radar", "rodar", "rodor", "nadar", "nadan"}},
        {zerosAndOnes, zeroVariants},
    };
    for (const Case& c : cases) {
        const auto representation = process({c.line}, noDetector());
        EXPECT_THAT(representation.words, UnorderedElementsAreArray(c.words)) << c.line;
        EXPECT_THAT(representation.dates, IsEmpty());
    }
}

TEST(WordProcessorTest, VariantsReplaceFromTheLeftOneAtATime) {
    std::vector<std::string> emitted;
    const auto collect = [&](const std::string& word) { emitted.push_back(word); };
    // The callback receives the variants alone; the unchanged token is not among them.
    WordProcessor::confusionVariants("b00k", '0', 'o', collect);
    EXPECT_THAT(emitted, ElementsAre("bo0k", "book"));
    emitted.clear();
    WordProcessor::confusionVariants("error", 'r', 'n', collect);
    EXPECT_THAT(emitted, ElementsAre("enror", "ennor", "ennon"));
    emitted.clear();
    // The search is case-sensitive, so capital R does not count as r and nothing is emitted.
    WordProcessor::confusionVariants("ARRAY", 'r', 'n', collect);
    EXPECT_THAT(emitted, IsEmpty());
}

TEST(WordProcessorTest, TokensLongerThan64CharactersGetNoVariants) {
    struct Case {
        std::string token;
        std::size_t words;  // the token and its variants
    };
    // With 32 a's and 32 r's this token has exactly 64 characters and gets 32 variants of each
    // kind, 65 words with itself. One more character leaves the token alone.
    const std::string ar64 = std::string(32, 'a') + std::string(32, 'r');
    // The 63 expected variants show that the limit counts code points: measured in bytes this
    // token would already be over it.
    const std::string accented = std::string(63, 'a') + "\u00e9";  // 64 code points in 65 bytes
    // The last case shows what the limit saves: 16,000 variants of 16,000 bytes each would take
    // about 256 MB.
    const Case cases[] = {
        {ar64, 1 + 32 + 32},
        {ar64 + "x", 1},
        {accented, 1 + 63},
        {accented + "a", 1},
        {std::string(16000, 'r'), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(process({c.token}, noDetector()).words.size(), c.words) << c.token.size();
    }
}

TEST(WordProcessorTest, DecimalIntegerRule) {
    // An integer is an optional single sign and at least one digit, with a value that fits in 64
    // signed bits. Both ends of that range are listed, and the next value above it is refused.
    const std::pair<const char*, bool> cases[] = {
        {"2020", true},
        {"+10", true},
        {"-10", true},
        {"0", true},
        {"-0", true},
        {"9223372036854775807", true},
        {"-9223372036854775808", true},
        {"9223372036854775808", false},
        {"0000000000000000000000001", true},  // leading zeros keep the value small
        {"1010101010101010101010101", false},
        {"10.5", false},
        {"1,000", false},
        {"", false},
        {"+", false},
        {"-", false},
        {"+-1", false},
        {"1e5", false},
        {"b00k", false},
        {"\xEF\xBC\x91\xEF\xBC\x92", false},  // fullwidth digits are not 0-9
    };
    for (const auto& [token, integer] : cases) EXPECT_EQ(WordProcessor::isDecimalInteger(token), integer) << token;
}

TEST(WordProcessorTest, EmptyInputGivesNothing) {
    // A real detector is supplied so that the empty date set comes from the lack of lines and not
    // from the lack of a detector.
    const auto detector = utcDetector();
    const IndexContext context(detector);
    const auto representation = process({}, context);
    EXPECT_THAT(representation.words, IsEmpty());
    EXPECT_THAT(representation.dates, IsEmpty());
}

TEST(WordProcessorTest, WordsAreOneSetAcrossLinesAndCase) {
    // None of the spellings holds a lowercase a or r or a zero, so no variants blur the result:
    // four tokens fold into one entry.
    const auto representation = process({"Book book", "BOOK", "book"}, noDetector());
    EXPECT_THAT(representation.words, UnorderedElementsAre("book"));
}

TEST(WordProcessorTest, EveryLineIsTokenised) {
    const auto representation = process({"Hello World", "the end"}, noDetector());
    EXPECT_THAT(representation.words,
                UnorderedElementsAre("hello", "world", "wonld", "the", "end"));
}

TEST(WordProcessorTest, DatesOfTheLinesWithADetector) {
    const auto detector = utcDetector();
    ASSERT_NE(detector, nullptr);
    const IndexContext context(detector);
    // The expected instant comes from the detector itself, so the test does not fix which time of
    // day a date without a time is given.
    const auto expected = detector->matches("12 March 2020");
    ASSERT_EQ(expected.size(), 1u);

    const auto representation = process({"Meeting on 12 March 2020", "again 12 March 2020"}, context);
    // Both lines name the same day, and the set keeps it once.
    EXPECT_THAT(representation.dates, UnorderedElementsAre(expected.front().date));
    EXPECT_TRUE(representation.words.contains("meeting"));
    EXPECT_TRUE(representation.words.contains("march"));
    EXPECT_TRUE(representation.words.contains("2020"));

    const auto withoutDetector = process({"Meeting on 12 March 2020", "again 12 March 2020"}, noDetector());
    EXPECT_THAT(withoutDetector.dates, IsEmpty());
    // A detector adds dates but takes no words away: the parts of a recognised date stay
    // searchable as words.
    EXPECT_EQ(withoutDetector.words, representation.words);
}

TEST(WordProcessorTest, LowercasingIsUnicodeAndAfterTheVariants) {
    // Uppercase "A" and "R" are not replaced; lowercase ones are, before lowercasing.
    const auto representation = process({"\xC3\x89T\xC3\x89 Ra"}, noDetector());  // ÉTÉ Ra
    // "Ra" gives "Ro" from its lowercase a, and both are lowercased afterwards. Lowercasing first
    // would expose an r as well and add "na".
    EXPECT_THAT(representation.words, UnorderedElementsAre("\xC3\xA9t\xC3\xA9", "ra", "ro"));
}

}  // namespace
}  // namespace glimmora
