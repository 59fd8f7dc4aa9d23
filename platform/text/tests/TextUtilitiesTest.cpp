#include "platform/text/TextUtilities.h"
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

#include <unicode/uloc.h>

namespace glimmora::text {
namespace {

struct Mapping {
    std::string input;
    std::string expected;
};

TEST(TextUtilities, LowercasesWithTheRootLocale) {
    const Mapping cases[] = {
        {"", ""},
        {"HELLO World 42!", "hello world 42!"},
        {"\u00C0\u00C9\u00CE \u00D6L", "\u00E0\u00E9\u00EE \u00F6l"},
        // Not Turkish: dotted capital I keeps its dot as a combining mark.
        {"\u0130", "i\u0307"},
        {"I", "i"},
        // Final sigma is context-dependent in every locale.
        {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2"},
        {"Stra\u00DFe", "stra\u00DFe"},
        {"\U00010400", "\U00010428"},
        {"A\xFF", "a\uFFFD"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(toLower(input), expected) << input;
}

TEST(TextUtilities, LowercasingDoesNotDependOnTheDefaultLocale) {
    // Copied into a string because ICU owns the buffer, which may not hold the old name once the
    // default changes.
    const std::string saved = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(toLower("TITLE \u00C7\u0130"), "title \u00E7i\u0307");
    uloc_setDefault(saved.c_str(), &status);
}

TEST(TextUtilities, ComposesToNfc) {
    // In the reordering row the ogonek U+0328 (combining class 202) sorts before the acute U+0301
    // (class 230). The a and the ogonek then compose to U+0105, and the acute stays separate.
    const Mapping cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"cafe\u0301", "caf\u00E9"},
        {"caf\u00E9", "caf\u00E9"},
        {"A\u030A", "\u00C5"},
        // Canonical reordering of marks, then composition of what composes.
        {"a\u0301\u0328", "\u0105\u0301"},
        {"q\u0301", "q\u0301"},
        {"\xC3", "\uFFFD"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(toNFC(input), expected) << input;
    EXPECT_EQ(toNFC("e\u0301t\u00E9"), toNFC("\u00E9te\u0301"));
}

TEST(TextUtilities, CountsUserPerceivedCharacters) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {"abcd", 4},
        {"a\r\nb", 3},
        {"e\u0301", 1},
        {"caf\u00E9", 4},
        {"\u00E9\r\n\u00E9\n\r", 5},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1},
        {"\U0001F44D\U0001F3FD!", 2},
        {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},
        {"\u6771\u4EAC", 2},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(graphemeCount(input), expected) << input;
}

TEST(TextUtilities, ContainsIsExactOnNfcText) {
    struct Case {
        std::string haystack;
        std::string needle;
        bool expected;
    };
    const Case cases[] = {
        {"folder", "olde", true},
        {"folder", "folder", true},
        {"folder", "folders", false},
        {"Folder", "folder", false},
        {"folder", "", false},
        {"", "", false},
        {"caf\u00E9s", "caf\u00E9", true},
        {"caf\u00E9", "cafe", false},
        {toNFC("cafe\u0301"), toNFC("caf\u00E9"), true},
        // A match may not end or start inside a combining sequence.
        {"q\u0301x", "q", false},
        {"q\u0301x", "q\u0301", true},
        {"q\u0301x q", "q", true},
        {"q\u0301x", "\u0301x", false},
        {"\U0001F468\u200D\U0001F469", "\U0001F468", false},
    };
    for (const auto& c : cases) EXPECT_EQ(contains(c.haystack, c.needle), c.expected) << c.haystack << " / " << c.needle;
}

TEST(TextUtilities, ValidatesAndSanitisesUtf8) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string sanitised;
    };
    // One U+FFFD stands for the longest run of bytes that could still begin a valid sequence. E2
    // 82 could, so it gives one. F4 allows only 80 to 8F next, so F4 90 80 80 gives four.
    const std::string r = "\uFFFD";
    const Case cases[] = {
        {"", true, ""},
        {"ascii only", true, "ascii only"},
        {"\u00E9\u20AC\U0001F600", true, "\u00E9\u20AC\U0001F600"},
        {"a\xFF" "b", false, "a" + r + "b"},
        {"\xE2\x82", false, r},                    // truncated sequence: one replacement
        {"\xE2\x82z", false, r + "z"},
        {"\xC0\xAF", false, r + r},                // overlong
        {"\xED\xA0\x80", false, r + r + r},        // surrogate
        {"\xF4\x90\x80\x80", false, r + r + r + r},  // above U+10FFFF
        {"\x80\x80", false, r + r},                // stray continuation bytes
        {"\xF0\x9F\x98", false, r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.sanitised;
        EXPECT_EQ(sanitizeUtf8(c.bytes), c.sanitised);
        EXPECT_TRUE(isValidUtf8(sanitizeUtf8(c.bytes)));
    }
}

TEST(TextUtilities, TrimsUnicodeWhiteSpaceButNotOtherBytes) {
    // A \x escape takes in every hex digit after it, so literals are split before a or c. C0 A0
    // would decode to 0x20 if overlong forms were allowed, yet it has to stay.
    const std::pair<std::string, std::string> cases[] = {
        {" \t\ncat\r\n", "cat"},
        {"\xE3\x80\x80" "cat\xE2\x80\xA8", "cat"},              // ideographic space, line separator
        {"\xC2\xA0" "a b\xE2\x80\x89", "a b"},                  // inner space stays
        {"\xC2\x85\xE2\x80\xAF", ""},                          // nothing but white space
        {" \xFF ", "\xFF"},                                    // a bad byte is not white space
        {"\xC0\xA0" "cat", "\xC0\xA0" "cat"},                  // nor is an overlong space
    };
    for (const auto& [typed, trimmed] : cases) EXPECT_EQ(trimWhitespace(typed), trimmed) << typed;
}

}  // namespace
}  // namespace glimmora::text
