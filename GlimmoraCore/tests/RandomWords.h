#pragma once
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace glimmora::testsupport {

// Random keys over a small alphabet, with accents composed and decomposed, so that many
// keys share grams and some contain each other.
inline std::string randomWord(std::mt19937& random, std::size_t minLength, std::size_t maxLength) {
    static const std::vector<std::string> alphabet = {"a", "b", "c", "e", "n", "o", "r", "s",
                                                      "\xC3\xA9", "e\xCC\x81", "\xC3\xB6", "\xCC\x88"};
    std::uniform_int_distribution<std::size_t> length(minLength, maxLength);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::string word;
    const std::size_t n = length(random);
    for (std::size_t i = 0; i < n; ++i) word += alphabet[letter(random)];
    return word;
}

}  // namespace glimmora::testsupport
