#include "platform/text/TextUtilities.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace glimmora::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `pos`, or 0 when the bytes there do not start
// one. `maximalSubpart` receives how many bytes form the longest prefix of a well-formed
// sequence (at least 1), which is what one U+FFFD replaces.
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

bool isAscii(std::string_view s) {
    const char* p = s.data();
    std::size_t n = s.size();
    while (n >= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        if (chunk & 0x8080808080808080ULL) return false;
        p += 8;
        n -= 8;
    }
    for (; n > 0; --n, ++p) {
        if (static_cast<unsigned char>(*p) & 0x80) return false;
    }
    return true;
}

// Decodes the code point at `pos` of valid UTF-8 and advances `pos`.
char32_t decodeAt(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t c = lead & (0x3F >> extra);
    ++pos;
    for (int k = 0; k < extra && pos < s.size(); ++k, ++pos) c = (c << 6) | (byte(pos) & 0x3F);
    return c;
}

// Whether `c` continues the grapheme cluster before it instead of starting one.
bool continuesCluster(char32_t c) {
    const auto gcb = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return gcb == U_GCB_EXTEND || gcb == U_GCB_ZWJ || gcb == U_GCB_SPACING_MARK;
}

const std::string& validated(std::string_view in, std::string& storage) {
    storage = isValidUtf8(in) ? std::string(in) : sanitizeUtf8(in);
    return storage;
}

}  // namespace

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
            pos += subpart;
        } else {
            out.append(bytes.substr(pos, len));
            pos += len;
        }
    }
    return out;
}

std::string toLower(std::string_view utf8) {
    if (isAscii(utf8)) {
        std::string out(utf8);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    std::string storage;
    const std::string& in = validated(utf8, storage);
    std::string out;
    out.reserve(in.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale id is the root locale: no Turkish dotless i, no Lithuanian dot rules.
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(in.data(), static_cast<int32_t>(in.size())), sink,
                              nullptr, status);
    if (U_FAILURE(status)) return in;
    return out;
}

std::string toNFC(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    std::string storage;
    const std::string& in = validated(utf8, storage);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return in;
    const icu::StringPiece piece(in.data(), static_cast<int32_t>(in.size()));
    if (nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return in;
    status = U_ZERO_ERROR;
    std::string out;
    out.reserve(in.size());
    icu::StringByteSink<std::string> sink(&out);
    nfc->normalizeUTF8(0, piece, sink, nullptr, status);
    if (U_FAILURE(status)) return in;
    return out;
}

std::size_t graphemeCount(std::string_view utf8) {
    if (isAscii(utf8)) {
        // In ASCII only CR LF forms a cluster of more than one character.
        std::size_t count = utf8.size();
        for (std::size_t i = 1; i < utf8.size(); ++i) {
            if (utf8[i - 1] == '\r' && utf8[i] == '\n') --count;
        }
        return count;
    }
    std::string storage;
    const std::string& in = validated(utf8, storage);

    // Below U+0300 (where the combining marks begin) every character but LF after CR
    // starts a cluster: Latin text needs no break iterator.
    {
        std::size_t count = 0;
        char32_t previous = 0;
        bool simple = true;
        for (std::size_t pos = 0; pos < in.size();) {
            const char32_t c = decodeAt(in, pos);
            if (c >= 0x300) {
                simple = false;
                break;
            }
            if (!(c == '\n' && previous == '\r')) ++count;
            previous = c;
        }
        if (simple) return count;
    }

    // A character iterator is costly to make; each thread keeps one.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    if (!iterator) {
        std::size_t count = 0;
        for (std::size_t pos = 0; pos < in.size();) {
            if (!continuesCluster(decodeAt(in, pos)) || count == 0) ++count;
        }
        return count;
    }

    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, in.data(), static_cast<int64_t>(in.size()), &status);
    if (U_FAILURE(status)) return 0;
    const std::unique_ptr<UText, decltype(&utext_close)> guard(text, &utext_close);
    iterator->setText(text, status);
    if (U_FAILURE(status)) return 0;
    std::size_t count = 0;
    iterator->first();
    while (iterator->next() != icu::BreakIterator::DONE) ++count;
    // The iterator keeps a shallow copy of the text; it is only read again after the next
    // setText, so the copy may outlive the bytes.
    return count;
}

bool contains(std::string_view haystack, std::string_view needle) {
    // Like the platform's text search, the empty text is found nowhere.
    if (needle.empty() || needle.size() > haystack.size()) return false;
    // Both sides are NFC, so canonically equivalent text has the same bytes. What a byte
    // search cannot see is a match that starts or ends inside a combining sequence
    // ("e" inside "e\u0330\u0301" that has no composed form); such a match is rejected
    // by looking at the characters at its two edges.
    std::size_t firstEnd = 0;
    if (continuesCluster(decodeAt(needle, firstEnd))) return false;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = haystack.find(needle, from);
        if (at == std::string_view::npos) return false;
        const std::size_t end = at + needle.size();
        if (end == haystack.size() || static_cast<unsigned char>(haystack[end]) < 0x80) return true;
        std::size_t next = end;
        if (!continuesCluster(decodeAt(haystack, next))) return true;
        from = at + 1;
    }
}

}  // namespace glimmora::text
