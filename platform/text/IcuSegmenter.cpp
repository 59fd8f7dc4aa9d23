/*
 * Cuts UTF-8 text at ICU's word boundaries, names what each piece is made of, and turns the pieces
 * into tokens with lemmas. The text is first converted to UTF-16 for the iterator, with a table
 * that leads from UTF-16 positions back to bytes, so callers see byte offsets only. The cleaned
 * text, the UTF-16 buffer, the table and the iterator describe one text and are replaced together,
 * before segments are read.
 */
#include "platform/text/IcuSegmenter.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <array>
#include <stdexcept>
#include <string_view>

#include "platform/text/Utf8.h"

namespace glimmora::text {
namespace {

// Per character: is it whitespace, punctuation, a symbol (emoji included), a mark (the
// variation selector that makes a character an emoji is one), or neutral (format, control,
// unassigned)?
enum CharClass : std::uint8_t { Plain = 0, Space = 1, Punct = 2, Neutral = 4, Symbol = 8, Mark = 16 };

// White space is tested before the category because tab and line feed are control characters and
// would otherwise come out as Neutral. Whatever no case lists, letters and digits above all, is
// Plain.
CharClass classOf(UChar32 c) {
    if (u_isUWhiteSpace(c)) return Space;
    switch (u_charType(c)) {
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_CONNECTOR_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
            return Punct;
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_UNASSIGNED:
            return Neutral;
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
        case U_OTHER_SYMBOL:
            return Symbol;
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_COMBINING_SPACING_MARK:
            return Mark;
        default:
            return Plain;
    }
}

// The same classes for ASCII, without a property lookup (most recognised text is ASCII).
constexpr std::array<CharClass, 128> kAsciiClasses = [] {
    // Entries start as Plain, which is zero, so letters and digits need no assignment. The table
    // has to agree with classOf, or a character's class would depend on which path looked it up.
    std::array<CharClass, 128> t{};
    for (std::size_t c = 0; c < 128; ++c) {
        if ((c >= 9 && c <= 13) || c == ' ') t[c] = Space;
        else if (c < 32 || c == 127) t[c] = Neutral;
    }
    for (char c : std::string_view("!\"#%&'()*,-./:;?@[\\]_{}")) t[static_cast<std::size_t>(c)] = Punct;
    for (char c : std::string_view("$+<=>^`|~")) t[static_cast<std::size_t>(c)] = Symbol;
    return t;
}();

}  // namespace

IcuSegmenter::IcuSegmenter() : buffer_(std::make_unique<icu::UnicodeString>()) {
    UErrorCode status = U_ZERO_ERROR;
    iterator_.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator_) {
        throw std::runtime_error(std::string("ICU word break iterator unavailable: ") + u_errorName(status));
    }
}

// Defined here, where the ICU classes are complete; the header only declares them, and unique_ptr
// needs the full type to delete.
IcuSegmenter::~IcuSegmenter() = default;

void IcuSegmenter::setText(std::string_view utf8) {
    if (isValidUtf8(utf8)) {
        text_.assign(utf8);
    } else {
        text_ = sanitizeUtf8(utf8);
    }
    const std::size_t n = text_.size();
    // UTF-16 never needs more units than UTF-8 needs bytes.
    UChar* out = buffer_->getBuffer(static_cast<std::int32_t>(n) + 1);
    const auto* in = reinterpret_cast<const unsigned char*>(text_.data());
    std::size_t i = 0;
    std::int32_t units = 0;
    while (i < n && in[i] < 0x80) out[units++] = in[i++];
    // An empty table tells byteOffset that unit index and byte offset are equal. It is cleared
    // even for ASCII text, or the previous text's offsets would be used.
    offsets_.clear();
    if (i < n) {
        offsets_.reserve(n + 1);
        // The ASCII prefix was copied without entries, so they are filled in now. For "a", "é" and
        // an emoji of four bytes the finished table is 0, 1, 3, 3, 7.
        for (std::size_t k = 0; k < i; ++k) offsets_.push_back(static_cast<std::uint32_t>(k));
        while (i < n) {
            const std::size_t start = i;
            const auto c = static_cast<UChar32>(decodeValidAt(text_, i));
            if (c < 0x10000) {
                out[units++] = static_cast<UChar>(c);
                offsets_.push_back(static_cast<std::uint32_t>(start));
            } else {
                out[units++] = U16_LEAD(c);
                out[units++] = U16_TRAIL(c);
                // Both halves of a surrogate pair point to the character's first byte, which keeps
                // the table at one entry per UTF-16 unit.
                offsets_.push_back(static_cast<std::uint32_t>(start));
                offsets_.push_back(static_cast<std::uint32_t>(start));
            }
        }
        // The last boundary lies one past the final unit and needs an entry too.
        offsets_.push_back(static_cast<std::uint32_t>(n));
    }
    buffer_->releaseBuffer(units);
    // The iterator reads the buffer in place, so it is attached only once the contents and length
    // are final.
    iterator_->setText(*buffer_);
}

std::size_t IcuSegmenter::byteOffset(std::int32_t unitIndex) const {
    const auto index = static_cast<std::size_t>(unitIndex);
    return offsets_.empty() ? index : offsets_[index];
}

// Collects the classes seen in a UTF-16 range and decides by priority. A space with a joiner gives
// 1 | 4 = 5, which is Whitespace because Neutral is never tested.
SegmentKind IcuSegmenter::classify(std::int32_t begin, std::int32_t end) const {
    const UChar* units = buffer_->getBuffer();
    unsigned seen = 0;
    for (std::int32_t i = begin; i < end;) {
        UChar32 c;
        U16_NEXT(units, i, end, c);
        const CharClass cls = c < 128 ? kAsciiClasses[static_cast<std::size_t>(c)] : classOf(c);
        // One letter or digit settles the kind, whatever surrounds it.
        if (cls == Plain) return SegmentKind::Token;
        seen |= cls;
    }
    // Symbols come before marks, so an emoji with its variation selector is a Symbol and not a
    // Token.
    if (seen & Symbol) return SegmentKind::Symbol;
    // Marks on their own were always kept as a token.
    if (seen & Mark) return SegmentKind::Token;
    if ((seen & (Space | Punct)) == (Space | Punct)) return SegmentKind::Token;
    if (seen & Space) return SegmentKind::Whitespace;
    if (seen & Punct) return SegmentKind::Punctuation;
    return SegmentKind::Other;
}

void IcuSegmenter::segments(std::vector<Segment>& out) {
    out.clear();
    std::int32_t start = iterator_->first();
    // Each boundary ends one segment and starts the next, so the segments cover the text without
    // gaps. Empty text has no second boundary and gives none.
    for (std::int32_t end = iterator_->next(); end != icu::BreakIterator::DONE; start = end, end = iterator_->next()) {
        out.push_back(Segment{byteOffset(start), byteOffset(end), classify(start, end)});
    }
}

std::vector<TaggedToken> IcuSegmenter::tag(std::string_view utf8, unsigned options, const LemmaFunction& lemmaOf) {
    setText(utf8);
    segments(scratch_);
    std::vector<TaggedToken> tokens;
    tokens.reserve(scratch_.size());
    for (const Segment& segment : scratch_) {
        switch (segment.kind) {
            case SegmentKind::Whitespace:
                // Inside the switch, continue goes on to the next segment of the loop, so an
                // omitted one never reaches lemmaOf.
                if (options & OmitWhitespace) continue;
                break;
            case SegmentKind::Punctuation:
                if (options & OmitPunctuation) continue;
                break;
            case SegmentKind::Other:
            case SegmentKind::Symbol:
                if (options & OmitOther) continue;
                break;
            case SegmentKind::Token:
                break;
        }
        TaggedToken token;
        // Cut from text_ and not from the argument: replacing invalid bytes can change the length,
        // and the offsets count bytes of the cleaned text.
        token.text = text_.substr(segment.begin, segment.end - segment.begin);
        if (isWordToken(segment.kind) && lemmaOf) token.lemma = lemmaOf(token.text);
        tokens.push_back(std::move(token));
    }
    return tokens;
}

}  // namespace glimmora::text
