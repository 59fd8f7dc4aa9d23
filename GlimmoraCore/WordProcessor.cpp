#include "GlimmoraCore/WordProcessor.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/TextUtilities.h"
#include "platform/text/Utf8.h"

namespace glimmora {

bool WordProcessor::isDecimalInteger(std::string_view token) {
    std::string_view digits = token;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty()) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    // from_chars takes a minus sign but no plus sign; a leading minus keeps INT64_MIN in range.
    std::string_view number = token.front() == '+' ? digits : token;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return error == std::errc{} && end == number.data() + number.size();
}

bool WordProcessor::isTooLongForVariants(std::string_view token) {
    if (token.size() <= longestTokenWithVariants) return false;
    std::size_t codePoints = 0;
    for (char c : token) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++codePoints > longestTokenWithVariants) return true;
    }
    return false;
}

namespace {

// Texts appended back to back in one buffer, named by their place in it: an item's tokens
// and words cost no allocation each, only the buffer's growth.
class TextList {
public:
    void clear() {
        bytes_.clear();
        spans_.clear();
    }
    // Opens a text at the end of the buffer; what is appended to bytes() until the next
    // open or close belongs to it.
    std::string& open() {
        start_ = bytes_.size();
        return bytes_;
    }
    void close() { spans_.push_back({start_, bytes_.size() - start_}); }
    void add(std::string_view text) {
        open().append(text);
        close();
    }
    std::size_t size() const { return spans_.size(); }
    // Bytes of the texts still listed.
    std::size_t byteCount() const {
        std::size_t bytes = 0;
        for (const Span& span : spans_) bytes += span.second;
        return bytes;
    }
    std::string_view at(std::size_t i) const { return std::string_view(bytes_).substr(spans_[i].first, spans_[i].second); }
    // Drops repeated texts, keeping each one's first place.
    void makeUnique() {
        const std::string_view all(bytes_);
        const auto text = [all](const Span& span) { return all.substr(span.first, span.second); };
        std::size_t slotCount = 16;
        while (slotCount < spans_.size() * 2) slotCount *= 2;
        slots_.assign(slotCount, empty);
        const std::size_t mask = slotCount - 1;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < spans_.size(); ++i) {
            const std::string_view t = text(spans_[i]);
            std::size_t slot = std::hash<std::string_view>{}(t) & mask;
            bool seen = false;
            for (; slots_[slot] != empty; slot = (slot + 1) & mask) {
                if (text(spans_[slots_[slot]]) == t) {
                    seen = true;
                    break;
                }
            }
            if (seen) continue;
            spans_[kept] = spans_[i];
            slots_[slot] = static_cast<std::uint32_t>(kept);
            ++kept;
        }
        spans_.resize(kept);
    }
    // Lets go of a buffer that one unusually large item grew.
    void trim() {
        constexpr std::size_t kept = std::size_t{1} << 20;
        if (bytes_.capacity() > kept) std::string().swap(bytes_);
        if (spans_.capacity() * sizeof(Span) > kept) std::vector<Span>().swap(spans_);
        if (slots_.capacity() * sizeof(std::uint32_t) > kept) std::vector<std::uint32_t>().swap(slots_);
    }

private:
    using Span = std::pair<std::size_t, std::size_t>;
    std::string bytes_;
    std::vector<Span> spans_;
    std::size_t start_ = 0;
    // makeUnique's open-addressed table of places in spans_.
    static constexpr std::uint32_t empty = 0xffffffff;
    std::vector<std::uint32_t> slots_;
};

// Reused by every item an indexer thread handles.
struct Scratch {
    std::vector<std::string_view> lineTokens;
    TextList tokens;
    TextList words;
    std::string variant;
};

// Appends the lowercased word as one text of the list.
void addLowered(TextList& words, std::string_view word) {
    std::string& out = words.open();
    if (text::isAscii(word)) {
        const std::size_t at = out.size();
        out.resize(at + word.size());
        char* to = out.data() + at;
        for (char c : word) *to++ = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    } else {
        out.append(text::toLower(word));
    }
    words.close();
}

}  // namespace

SearchableRepresentation WordProcessor::handleWordList(std::span<const std::string_view> lines,
                                                       text::WordTokenizer& tokenizer, const IndexContext& context) {
    SearchableRepresentation representation;
    thread_local Scratch scratch;
    scratch.tokens.clear();
    scratch.words.clear();

    for (std::string_view line : lines) {
        if (context.detector) {
            for (const text::DateMatch& match : context.detector->matches(line)) representation.dates.insert(match.date);
        }
        tokenizer.setString(line);
        tokenizer.tokenViews(scratch.lineTokens);
        for (std::string_view token : scratch.lineTokens) scratch.tokens.add(token);
    }
    // A token gives the same words wherever it stands, so repeated ones (in a line or
    // across lines) go before any variant work.
    scratch.tokens.makeUnique();

    for (std::size_t i = 0; i < scratch.tokens.size(); ++i) {
        const std::string_view token = scratch.tokens.at(i);
        addLowered(scratch.words, token);
        if (isTooLongForVariants(token)) continue;
        // The variants come from the token as recognised, so only a lowercase "a" and
        // "r" are replaced; digits in a number are not letters misread.
        const auto addVariant = [&](const std::string& variant) { addLowered(scratch.words, variant); };
        if (!isDecimalInteger(token)) confusionVariants(token, '0', 'o', scratch.variant, addVariant);
        confusionVariants(token, 'a', 'o', scratch.variant, addVariant);
        confusionVariants(token, 'r', 'n', scratch.variant, addVariant);
    }
    scratch.words.makeUnique();
    representation.wordList.reserve(scratch.words.size(), scratch.words.byteCount());
    for (std::size_t i = 0; i < scratch.words.size(); ++i) representation.wordList.add(scratch.words.at(i));

    scratch.tokens.trim();
    scratch.words.trim();
    return representation;
}

SearchableRepresentation WordProcessor::handleWords(const std::vector<std::string>& lines,
                                                    text::WordTokenizer& tokenizer, const IndexContext& context) {
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    SearchableRepresentation representation = handleWordList(views, tokenizer, context);
    representation.unpackWords();
    return representation;
}

}  // namespace glimmora
