#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/text/Instant.h"

namespace glimmora {

using WordSet = std::unordered_set<std::string>;
using DateSet = std::unordered_set<text::Instant, text::InstantHash>;

// Words back to back in one buffer. A screenshot gives a few hundred words, and as a set of
// strings each would be an allocation of its own, made on one thread and freed on another.
class WordList {
public:
    void clear() {
        bytes_.clear();
        ends_.clear();
    }
    void add(std::string_view word) {
        bytes_.append(word);
        ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    }
    void reserve(std::size_t words, std::size_t bytes) {
        ends_.reserve(words);
        bytes_.reserve(bytes);
    }
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }

private:
    std::string bytes_;
    std::vector<std::uint32_t> ends_;
};

// What one item contributes to the index: its lowercased words and the dates it mentions.
struct SearchableRepresentation {
    WordSet words;
    DateSet dates;
    // More of its words, packed; the item's words are these and `words` together.
    WordList wordList;

    // The packed words moved into `words`, for callers that want the set alone.
    void unpackWords() {
        words.reserve(words.size() + wordList.size());
        for (std::size_t i = 0; i < wordList.size(); ++i) words.emplace(wordList[i]);
        wordList = {};
    }
};

}  // namespace glimmora
