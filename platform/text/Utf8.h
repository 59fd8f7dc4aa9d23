#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The one decoder and validator of UTF-8 bytes. Text reaches us as bytes (Linux file
// names, OCR output, typed queries), so everything that looks at code points goes through
// these functions rather than through a decoder of its own.
namespace glimmora::text {

// True when no byte has its high bit set (then the bytes are valid UTF-8 too).
bool isAscii(std::string_view bytes);

// Length of the well-formed sequence that starts at `pos`, or 0 when the bytes there do
// not start one (overlong forms, surrogates, values above U+10FFFF, truncated sequences).
std::size_t wellFormedLength(std::string_view bytes, std::size_t pos);
// As above; `maximalSubpart` receives how many bytes form the longest prefix of a
// well-formed sequence (at least 1), which is what one U+FFFD replaces.
std::size_t wellFormedLength(std::string_view bytes, std::size_t pos, std::size_t& maximalSubpart);

// The code point at `pos` of bytes known to be valid UTF-8; advances `pos` past it.
char32_t decodeValidAt(std::string_view utf8, std::size_t& pos);
// Appends the UTF-8 bytes of a scalar value (not a surrogate, at most U+10FFFF).
void appendUtf8(std::string& out, char32_t c);

struct CodePoint {
    char32_t value;
    std::size_t length;  // in bytes, at least 1
};
// The code point at `pos` of any bytes: a byte that starts no well-formed sequence is
// U+FFFD of length 1.
CodePoint codePointAt(std::string_view bytes, std::size_t pos);

bool isValidUtf8(std::string_view bytes);
// Replaces invalid UTF-8 sequences by U+FFFD, one for each maximal ill-formed subpart.
std::string sanitizeUtf8(std::string_view bytes);

}  // namespace glimmora::text
