#pragma once
#include <cstddef>
#include <cstdint>

namespace glimmora::detail::varint {

// 32-bit numbers in 7-bit groups, lowest first; the high bit of a byte says another
// follows. Small numbers take one byte, none more than five.

inline std::size_t encodedLength(std::uint32_t value) {
    std::size_t length = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++length;
    }
    return length;
}

// Writes the value at `at`; returns the byte after it.
inline unsigned char* encode(unsigned char* at, std::uint32_t value) {
    while (value >= 0x80) {
        *at++ = static_cast<unsigned char>(value | 0x80);
        value >>= 7;
    }
    *at++ = static_cast<unsigned char>(value);
    return at;
}

// Reads the value at `at` and moves `at` past it.
inline std::uint32_t decode(const unsigned char*& at) {
    std::uint32_t value = *at++;
    if (value < 0x80) return value;
    value &= 0x7f;
    for (int shift = 7;; shift += 7) {
        const std::uint32_t byte = *at++;
        value |= (byte & 0x7f) << shift;
        if (byte < 0x80) return value;
    }
}

}  // namespace glimmora::detail::varint
