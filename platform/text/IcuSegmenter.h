#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/LemmaTagger.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
class UnicodeString;
U_NAMESPACE_END

namespace glimmora::text {

// What a word-break segment is made of. Format, control and unassigned characters do not
// decide the kind: a space with a joiner attached is still whitespace.
enum class SegmentKind : std::uint8_t {
    Token,        // a word or number
    Symbol,       // symbols and emoji (with their marks and joiners), no letter or digit
    Whitespace,
    Punctuation,  // punctuation characters only
    Other,        // only control, format or unassigned characters
};

// What the word tokenizer hands out: words, numbers, symbols and emoji alike. A tagger
// told to omit "other" tokens drops the symbols and emoji as well.
constexpr bool isWordToken(SegmentKind kind) { return kind == SegmentKind::Token || kind == SegmentKind::Symbol; }

struct Segment {
    std::size_t begin = 0;  // byte offsets into the segmenter's text
    std::size_t end = 0;
    SegmentKind kind = SegmentKind::Token;
};

// ICU's word break rules (root locale) over UTF-8 text, reporting byte ranges. The break
// iterator and the UTF-16 buffer are kept between texts, so one instance should serve
// many texts; not safe for concurrent use.
class IcuSegmenter {
public:
    // Throws std::runtime_error when ICU cannot make a word break iterator (missing data).
    IcuSegmenter();
    ~IcuSegmenter();
    IcuSegmenter(const IcuSegmenter&) = delete;
    IcuSegmenter& operator=(const IcuSegmenter&) = delete;

    // Replaces the text; invalid UTF-8 sequences become U+FFFD first.
    void setText(std::string_view utf8);
    // The current text (valid UTF-8); segment offsets refer to it.
    const std::string& text() const { return text_; }

    // Every segment of the current text, in order; `out` is cleared first.
    void segments(std::vector<Segment>& out);

    // Sets the text and enumerates it as a tagger does: tokens in order, without the kinds
    // that `options` omits; word tokens get `lemmaOf(token)`, the others no lemma.
    using LemmaFunction = std::function<std::optional<std::string>(std::string_view)>;
    std::vector<TaggedToken> tag(std::string_view utf8, unsigned options, const LemmaFunction& lemmaOf);

private:
    std::size_t byteOffset(std::int32_t unitIndex) const;
    SegmentKind classify(std::int32_t begin, std::int32_t end) const;

    std::unique_ptr<icu::BreakIterator> iterator_;
    std::unique_ptr<icu::UnicodeString> buffer_;
    std::vector<std::uint32_t> offsets_;  // UTF-16 index to byte offset; empty for ASCII text
    std::string text_;
    std::vector<Segment> scratch_;
};

}  // namespace glimmora::text
