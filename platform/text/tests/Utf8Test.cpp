/*
 * Pins down the low-level UTF-8 routines: the ASCII check, measuring a sequence, decoding and
 * encoding. codePointAt is given bad bytes too and returns a length by which the caller advances,
 * while decodeValidAt is given only valid text and moves the position itself. The encoder is
 * checked by validating and decoding what it wrote.
 */
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glimmora::text {
namespace {

TEST(Utf8, AsciiIsEveryByteBelow0x80AtAnyLength) {
    EXPECT_TRUE(isAscii(""));
    EXPECT_TRUE(isAscii("plain text longer than one eight-byte chunk"));
    // A high byte in the word-at-a-time part and in the tail.
    EXPECT_FALSE(isAscii("abcdefg\xC3\xA9"));
    // The first eight bytes are all ASCII, so only a look at the ninth finds the high byte.
    EXPECT_FALSE(isAscii("abcdefgh\x80"));
    EXPECT_FALSE(isAscii("\xFF"));
}

TEST(Utf8, WellFormedLengthRejectsEveryIllFormedKind) {
    struct Case {
        std::string bytes;
        std::size_t length;
        std::size_t subpart;
    };
    // The length is 0 for ill-formed input, and subpart counts the bytes that one U+FFFD replaces.
    // ED allows only 80 to 9F next, so A0 cannot join it and subpart is 1.
    const Case cases[] = {
        {"a", 1, 1},
        {"\xC3\xA9", 2, 2},
        {"\xE2\x82\xAC", 3, 3},
        {"\xF0\x9F\x98\x80", 4, 4},
        {"\xC0\x80", 0, 1},          // overlong two-byte form
        {"\xE0\x80\xAF", 0, 1},      // overlong three-byte form
        {"\xED\xA0\x80", 0, 1},      // a surrogate
        {"\xF4\x90\x80\x80", 0, 1},  // above U+10FFFF
        {"\xE2\x82", 0, 2},          // truncated: one U+FFFD replaces both bytes
        {"\xF0\x9F\x98", 0, 3},
        {"\x80", 0, 1},              // a lone continuation byte
        {"\xFF", 0, 1},
    };
    for (const Case& c : cases) {
        std::size_t subpart = 0;
        EXPECT_EQ(wellFormedLength(c.bytes, 0, subpart), c.length) << c.bytes;
        EXPECT_EQ(subpart, c.subpart) << c.bytes;
        EXPECT_EQ(wellFormedLength(c.bytes, 0), c.length) << c.bytes;
    }
}

TEST(Utf8, CodePointAtDecodesWellFormedSequencesAndReplacesOneBadByte) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC0\x80";
    std::size_t pos = 0;
    std::u32string decoded;
    std::vector<std::size_t> lengths;
    // The lengths have to add up to the 12 bytes of text, 1+2+3+4+1+1. A length of 0 would keep
    // this loop from ending.
    while (pos < text.size()) {
        const CodePoint c = codePointAt(text, pos);
        decoded.push_back(c.value);
        lengths.push_back(c.length);
        pos += c.length;
    }
    EXPECT_EQ(decoded, (std::u32string{U'a', U'\u00E9', U'\u20AC', U'\U0001F600', 0xFFFD, 0xFFFD}));
    EXPECT_EQ(lengths, (std::vector<std::size_t>{1, 2, 3, 4, 1, 1}));
}

TEST(Utf8, AppendedScalarValuesAreValidAndDecodeBackAtEveryLengthBoundary) {
    // The values sit on both sides of each change in length, such as U+7FF (2 bytes) and U+800 (3
    // bytes). U+D7FF and U+E000 are the neighbours of the surrogate range.
    for (char32_t c : {U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xD7FF', U'\xE000', U'\xFFFF', U'\x10000',
                       U'\x10FFFF'}) {
        // The leading byte shows that appending keeps what is already there. Decoding therefore
        // starts at 1 and, for U+10000, ends at 5.
        std::string bytes = "a";
        appendUtf8(bytes, c);
        EXPECT_TRUE(isValidUtf8(bytes)) << static_cast<unsigned>(c);
        std::size_t pos = 1;
        EXPECT_EQ(decodeValidAt(bytes, pos), c);
        EXPECT_EQ(pos, bytes.size());
    }
}

TEST(Utf8, DecodeValidAtWalksValidTextCodePointByCodePoint) {
    const std::string text = "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80";
    std::size_t pos = 0;
    std::u32string decoded;
    while (pos < text.size()) decoded.push_back(decodeValidAt(text, pos));
    EXPECT_EQ(decoded, (std::u32string{U'\u00E9', U't', U'\u00E9', U' ', U'\U0001F600'}));
    EXPECT_EQ(pos, text.size());
}

}  // namespace
}  // namespace glimmora::text
