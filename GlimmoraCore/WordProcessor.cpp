#include "GlimmoraCore/WordProcessor.h"

#include <charconv>
#include <cstdint>
#include <unordered_set>

#include "platform/text/TextUtilities.h"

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

void WordProcessor::confusionVariants(std::string_view word, char from, char to,
                                      const std::function<void(const std::string&)>& emit) {
    std::string current(word);
    // Every earlier occurrence is already replaced, so the next first occurrence lies after it.
    for (std::size_t at = current.find(from); at != std::string::npos; at = current.find(from, at + 1)) {
        current[at] = to;
        emit(current);
    }
}

SearchableRepresentation WordProcessor::handleWords(const std::vector<std::string>& lines,
                                                    text::WordTokenizer& tokenizer, const IndexContext& context) {
    SearchableRepresentation representation;
    const auto addWord = [&](const std::string& word) { representation.words.insert(text::toLower(word)); };

    for (const std::string& line : lines) {
        if (context.detector) {
            for (const text::DateMatch& match : context.detector->matches(line)) representation.dates.insert(match.date);
        }

        tokenizer.setString(line);
        const std::vector<std::string> tokenList = tokenizer.tokens();
        // Duplicates go before any variant work.
        const std::unordered_set<std::string> tokens(tokenList.begin(), tokenList.end());

        for (const std::string& token : tokens) {
            addWord(token);
            if (isTooLongForVariants(token)) continue;
            // The variants come from the token as recognised, so only a lowercase "a" and
            // "r" are replaced; digits in a number are not letters misread.
            if (!isDecimalInteger(token)) confusionVariants(token, '0', 'o', addWord);
            confusionVariants(token, 'a', 'o', addWord);
            confusionVariants(token, 'r', 'n', addWord);
        }
    }
    return representation;
}

}  // namespace glimmora
