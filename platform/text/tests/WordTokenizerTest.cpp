/*
 * Tests the tokenizer, which is given a text through setString and then hands out its words,
 * numbers and symbols without the white space and punctuation between them. Tokens come as strings
 * or as views into the text the tokenizer holds. A table of named cases fixes exact results;
 * separate tests cover text without spaces, byte offsets, reuse of one tokenizer and invalid
 * input.
 */
#include "platform/text/WordTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glimmora::text {
namespace {

using Tokens = std::vector<std::string>;

// The name becomes the last part of the test's name, so it has to be unique in the table and made
// of letters and digits.
struct TokenCase {
    const char* name;
    std::string text;
    Tokens tokens;
};

class WordTokenizerCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(WordTokenizerCases, GivesEveryTokenAndNoSeparators) {
    WordTokenizer tokenizer;
    tokenizer.setString(GetParam().text);
    EXPECT_EQ(tokenizer.tokens(), GetParam().tokens);
}

// The results follow the Unicode categories: in "$5 & 50%" the $ is a currency symbol and stays,
// while & and % are punctuation and go. A bad byte leaves a token as well, since its replacement
// U+FFFD is a symbol.
INSTANTIATE_TEST_SUITE_P(
    Texts, WordTokenizerCases,
    ::testing::Values(
        TokenCase{"Empty", "", {}},
        TokenCase{"OnlySeparators", " \t\r\n ... !?, ", {}},
        TokenCase{"Words", "Meeting on 12 March", {"Meeting", "on", "12", "March"}},
        TokenCase{"Year", "2020", {"2020"}},
        // The break rules keep signs apart from numbers: "+" is a symbol and stays a token,
        // "-" is punctuation and is dropped.
        TokenCase{"PlusSign", "+10", {"+", "10"}},
        TokenCase{"MinusSign", "-10", {"10"}},
        TokenCase{"DecimalAndGrouping", "10.5 and 1,000,000", {"10.5", "and", "1,000,000"}},
        TokenCase{"EMail", "mail john.doe@example.com now", {"mail", "john.doe@example.com", "now"}},
        TokenCase{"Url", "https://www.example.com/a?x=1", {"https", "www.example.com", "a", "x", "=", "1"}},
        TokenCase{"HyphenAndApostrophe", "e-mail don't", {"e", "mail", "don't"}},
        TokenCase{"Symbols", "$5 & 50% ©2020 a+b", {"$", "5", "50", "©", "2020", "a", "+", "b"}},
        TokenCase{"MixedPunctuation", "Hello, world!!! ... (test) \u2014 \u201Cyes\u201D", {"Hello", "world", "test", "yes"}},
        TokenCase{"Emoji", "ok \U0001F44D\U0001F3FD \U0001F468\u200D\U0001F469\u200D\U0001F467!",
                  {"ok", "\U0001F44D\U0001F3FD", "\U0001F468\u200D\U0001F469\u200D\U0001F467"}},
        TokenCase{"Underscore", "foo_bar", {"foo_bar"}},
        TokenCase{"Greek", "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5",
                  {"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1", "\u03BA\u03CC\u03C3\u03BC\u03B5"}},
        TokenCase{"FormatCharacterAlone", "x \u200B y", {"x", "y"}},
        TokenCase{"InvalidBytes", "a\xFF" "b", {"a", "\uFFFD", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WordTokenizer, SplitsCjkIntoWordsThatMakeUpTheText) {
    WordTokenizer tokenizer;
    const std::string text = "\u6771\u4EAC\u90FD\u306B\u4F4F\u3093\u3067\u3044\u307E\u3059";
    tokenizer.setString(text);
    const Tokens tokens = tokenizer.tokens();
    // Only the first word is fixed exactly. For the rest it is enough that there is a split and
    // that the pieces, joined in order, give back the text with nothing lost or repeated.
    ASSERT_GT(tokens.size(), 1u);
    std::string joined;
    for (const auto& token : tokens) joined += token;
    EXPECT_EQ(joined, text);
    EXPECT_EQ(tokens.front(), "\u6771\u4EAC");
}

TEST(WordTokenizer, TokensAreSubstringsOfTheTextAcrossEncodingWidths) {
    WordTokenizer tokenizer;
    const std::string text = "\u00E9t\u00E9 \U0001F600 \u4E2D x\U00010348y caf\u00E9";
    tokenizer.setString(text);
    EXPECT_EQ(tokenizer.string(), text);
    const auto views = tokenizer.tokenViews();
    const Tokens expected{"\u00E9t\u00E9", "\U0001F600", "\u4E2D", "x\U00010348y", "caf\u00E9"};
    ASSERT_EQ(views.size(), expected.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i], expected[i]);
        // The views have to lie inside the tokenizer's own string, so they are good only as long
        // as it keeps that text.
        EXPECT_GE(views[i].data(), tokenizer.string().data());
        EXPECT_LE(views[i].data() + views[i].size(), tokenizer.string().data() + tokenizer.string().size());
    }
}

TEST(WordTokenizer, ReplacingTheTextForgetsThePreviousOne) {
    WordTokenizer tokenizer;
    tokenizer.setString("a much longer first text with \u00FCmlauts");
    EXPECT_EQ(tokenizer.tokens().size(), 7u);
    tokenizer.setString("short");
    EXPECT_EQ(tokenizer.string(), "short");
    EXPECT_EQ(tokenizer.tokens(), Tokens{"short"});
    // Asked a second time because reading the tokens must not use them up.
    EXPECT_EQ(tokenizer.tokens(), Tokens{"short"});
    tokenizer.setString("");
    EXPECT_TRUE(tokenizer.tokens().empty());
}

TEST(WordTokenizer, InvalidTextIsKeptSanitised) {
    WordTokenizer tokenizer;
    tokenizer.setString("ab\xC3");
    // The text kept is the repaired one, 5 bytes for the 3 passed in, so token positions refer to
    // it and not to the caller's bytes.
    EXPECT_EQ(tokenizer.string(), "ab\uFFFD");
}

}  // namespace
}  // namespace glimmora::text
