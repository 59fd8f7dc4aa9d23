/*
 * Checks, decodes, encodes and repairs UTF-8. The rules for well-formed bytes live in one place,
 * the wellFormedLength overload that also reports the maximal subpart; validation, repair and
 * decoding of arbitrary bytes all step through text with it. decodeValidAt checks nothing itself
 * and relies on a caller that has established validity. No state is kept between calls.
 */
#include "platform/text/Utf8.h"

#include <cstdint>
#include <cstring>

namespace glimmora::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

bool isAscii(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n >= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        // Tests the high bits of eight bytes at once, so byte order does not matter. The memcpy
        // above permits any alignment, and the loop below takes the last zero to seven bytes.
        if (chunk & 0x8080808080808080ULL) return false;
        p += 8;
        n -= 8;
    }
    for (; n > 0; --n, ++p) {
        if (static_cast<unsigned char>(*p) & 0x80) return false;
    }
    return true;
}

// Requires pos < s.size(). The lead byte fixes the length and, for some leads, a narrower range
// for the second byte. ED A0 80 fails because A0 is above 9F, leaving a subpart of 1; E2 82 at the
// end of the text fails with a subpart of 2.
std::size_t wellFormedLength(std::string_view s, std::size_t pos, std::size_t& maximalSubpart) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    maximalSubpart = 1;
    std::size_t need;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) lo = 0xA0;        // no overlong forms
        else if (lead == 0xED) hi = 0x9F;   // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) lo = 0x90;        // no overlong forms
        else if (lead == 0xF4) hi = 0x8F;   // nothing above U+10FFFF
    } else {
        // 80 to C1 and F5 to FF start no sequence.
        return 0;
    }
    std::size_t i = pos + 1;
    for (std::size_t k = 0; k < need; ++k, ++i) {
        if (i >= s.size()) return 0;
        const unsigned char c = byte(i);
        const unsigned char min = k == 0 ? lo : 0x80;
        const unsigned char max = k == 0 ? hi : 0xBF;
        if (c < min || c > max) return 0;
        maximalSubpart = k + 2;
    }
    return need + 1;
}

std::size_t wellFormedLength(std::string_view bytes, std::size_t pos) {
    std::size_t subpart = 0;
    return wellFormedLength(bytes, pos, subpart);
}

// The ranges are tested in ascending order, giving the shortest form: U+20AC becomes E2 82 AC. A
// surrogate is not refused here, and its bytes would fail wellFormedLength.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

char32_t decodeValidAt(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    // The shift leaves the lead's payload bits: masks 1F, 0F and 07 for one, two and three further
    // bytes. C3 A9 gives 3 << 6 | 29 = E9 in hexadecimal.
    char32_t c = lead & (0x3F >> extra);
    ++pos;
    for (int k = 0; k < extra && pos < s.size(); ++k, ++pos) c = (c << 6) | (byte(pos) & 0x3F);
    return c;
}

CodePoint codePointAt(std::string_view bytes, std::size_t pos) {
    const std::size_t length = wellFormedLength(bytes, pos);
    // Advances one byte and not one subpart, so a truncated E2 82 reads as two replacement
    // characters here but becomes a single one in sanitizeUtf8.
    if (length == 0) return {0xFFFD, 1};
    std::size_t at = pos;
    return {decodeValidAt(bytes, at), length};
}

bool isValidUtf8(std::string_view bytes) {
    if (isAscii(bytes)) return true;
    std::size_t pos = 0;
    std::size_t subpart = 0;
    while (pos < bytes.size()) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t len = wellFormedLength(bytes, pos, subpart);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t pos = 0;
    std::size_t subpart = 0;
    while (pos < bytes.size()) {
        const std::size_t len = wellFormedLength(bytes, pos, subpart);
        if (len == 0) {
            out += kReplacement;
            // The subpart is at least 1, so the loop moves forward on any input. The byte that
            // broke the sequence is not skipped and may start a valid one.
            pos += subpart;
        } else {
            out.append(bytes.substr(pos, len));
            pos += len;
        }
    }
    return out;
}

}  // namespace glimmora::text
