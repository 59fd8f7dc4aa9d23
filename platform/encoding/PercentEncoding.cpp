/*
 * Turns path bytes into URL text and back. Encoding works byte by byte and knows nothing of
 * characters; the strict decoder is the byte decoder followed by a UTF-8 check on the whole
 * result.
 */
#include "platform/encoding/PercentEncoding.h"

#include "platform/text/Utf8.h"

namespace glimmora {
namespace {

// '%' is not in the set, so a literal one becomes %25 and decoding restores the exact path. '?'
// and '#' are out as well, since they would end the path in a URL.
bool isPathAllowed(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
    case '-': case '.': case '/': case ':': case ';': case '=': case '@': case '_': case '~':
        return true;
    default:
        return false;
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percentEncodePath(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (isPathAllowed(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    auto out = percentDecodeBytes(text);
    // Checked after decoding because one character can span several escapes, as in %C3%9C.
    if (!out || !text::isValidUtf8(*out)) return std::nullopt;
    return out;
}

std::optional<std::string> percentDecodeBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must exist: for "%2", i + 2 equals the size and the text is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Together with the loop's own step this passes the whole escape, so a decoded '%' is not
        // read again: "%2541" gives "%41".
        i += 2;
    }
    return out;
}

}  // namespace glimmora
