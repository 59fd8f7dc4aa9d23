/*
 * Converts between groups of three bytes and four characters by way of a 24-bit number cut into
 * 6-bit indexes. Encoding looks the indexes up in the alphabet; decoding uses a reverse table
 * computed from that same alphabet at compile time, so the two directions cannot disagree.
 * Decoding gives up at the first bad group and drops what it had collected.
 */
#include "platform/encoding/Base64.h"

#include <array>

namespace glimmora::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a byte to its index, 'A' to 0 and '/' to 63, and every other byte to -1. The loop ends at
// 64 so that the literal's terminating zero is not entered.
constexpr std::array<int, 256> makeReverse() {
    std::array<int, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr std::array<int, 256> kReverse = makeReverse();

}  // namespace

std::string encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts keep bytes from 0x80 up from being sign-extended over their neighbours. "foo"
        // is 0x666F6F, which splits into 25, 38, 61, 47 and gives "Zm9v".
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int fill = 0;
        // Fill counts only in the final group. In "Zm=8" the last character is no '=', so fill
        // stays 0 and the lookup rejects the '='.
        if (last && text[i + 3] == '=') fill = text[i + 2] == '=' ? 2 : 1;
        unsigned triple = 0;
        for (int k = 0; k < 4; ++k) {
            int v = 0;
            if (k < 4 - fill) {
                // '=' is outside the alphabet, so fill anywhere but the end is rejected here.
                v = kReverse[static_cast<unsigned char>(text[i + k])];
                if (v < 0) return std::nullopt;
            }
            // Fill positions shift in zeros, so the bytes sit at the same places in every group.
            // "Zh==" gives 0x661000, whose low 16 bits are not zero, and is refused below.
            triple = triple << 6 | static_cast<unsigned>(v);
        }
        // Bits below the last whole byte must be zero, so each text has one decoding.
        if ((fill == 1 && (triple & 0xFF) != 0) || (fill == 2 && (triple & 0xFFFF) != 0)) return std::nullopt;
        out.push_back(static_cast<char>((triple >> 16) & 0xFF));
        if (fill < 2) out.push_back(static_cast<char>((triple >> 8) & 0xFF));
        if (fill < 1) out.push_back(static_cast<char>(triple & 0xFF));
    }
    return out;
}

}  // namespace glimmora::base64
