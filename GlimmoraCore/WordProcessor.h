#pragma once
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GlimmoraCore/IndexContext.h"
#include "GlimmoraCore/SearchableRepresentation.h"
#include "platform/text/WordTokenizer.h"

namespace glimmora {

// Turns the recognised lines of one image into what the index stores for it.
struct WordProcessor {
    // The lowercased tokens of every line with the variants that undo three common
    // recognition confusions ("0" read for "o", "a" for "o", "r" for "n"), and the dates
    // the context's detector finds in the lines. Replaces the tokenizer's text.
    static SearchableRepresentation handleWords(const std::vector<std::string>& lines, text::WordTokenizer& tokenizer,
                                                const IndexContext& context);
    // The same words packed in wordList instead (each once), and `words` left
    // empty: what the indexer files, without an allocation per word.
    static SearchableRepresentation handleWordList(std::span<const std::string_view> lines,
                                                   text::WordTokenizer& tokenizer, const IndexContext& context);

    // Tokens longer than this many characters get no confusion variants (and the index
    // files them without a lemma): a run of text without spaces from a damaged file would
    // otherwise give one key per occurrence of each letter, thousands from one token.
    static constexpr std::size_t longestTokenWithVariants = 64;
    // Characters as the limit above counts them: Unicode code points.
    static bool isTooLongForVariants(std::string_view token);

    // An optional sign and one or more digits 0-9 whose value fits a signed 64-bit integer.
    static bool isDecimalInteger(std::string_view token);

    // Replaces the occurrences of `from` one at a time from the left and hands each
    // intermediate word to `take`: k occurrences give k variants, the last with all replaced.
    // The word is copied into `scratch` (reused across calls, so no allocation per word)
    // only when it holds `from`.
    template <class Take>
    static void confusionVariants(std::string_view word, char from, char to, std::string& scratch, Take&& take) {
        std::size_t at = word.find(from);
        if (at == std::string_view::npos) return;
        scratch.assign(word);
        // Every earlier occurrence is already replaced, so the next first occurrence lies after it.
        for (; at != std::string::npos; at = scratch.find(from, at + 1)) {
            scratch[at] = to;
            take(std::as_const(scratch));
        }
    }
    template <class Take>
    static void confusionVariants(std::string_view word, char from, char to, Take&& take) {
        std::string scratch;
        confusionVariants(word, from, to, scratch, take);
    }
};

}  // namespace glimmora
