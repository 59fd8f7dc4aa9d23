#include "platform/text/TextUtilities.h"

#include "platform/text/Utf8.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>

namespace glimmora::text {
namespace {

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
            const char32_t c = decodeValidAt(in, pos);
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
            if (!continuesCluster(decodeValidAt(in, pos)) || count == 0) ++count;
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
    if (continuesCluster(decodeValidAt(needle, firstEnd))) return false;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = haystack.find(needle, from);
        if (at == std::string_view::npos) return false;
        const std::size_t end = at + needle.size();
        if (end == haystack.size() || static_cast<unsigned char>(haystack[end]) < 0x80) return true;
        std::size_t next = end;
        if (!continuesCluster(decodeValidAt(haystack, next))) return true;
        from = at + 1;
    }
}

namespace {

bool isWhitespaceOrNewline(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

}  // namespace

std::string trimWhitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const CodePoint c = codePointAt(text, begin);
        if (!isWhitespaceOrNewline(c.value)) break;
        begin += c.length;
    }
    // Walk what is left and remember where the last code point that is not white space ends.
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        const CodePoint c = codePointAt(text, i);
        i += c.length;
        if (!isWhitespaceOrNewline(c.value)) end = i;
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace glimmora::text
