#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace glimmora::text {

// Splits text into word tokens with ICU's word break rules. Every token of any kind
// (word, number, symbol, emoji) is reported; whitespace and punctuation runs are not.
// Not safe for concurrent use: one instance serves one thread at a time (the indexer pools
// them).
class WordTokenizer {
public:
    WordTokenizer();
    ~WordTokenizer();
    WordTokenizer(const WordTokenizer&) = delete;
    WordTokenizer& operator=(const WordTokenizer&) = delete;

    // Replaces the text (UTF-8; invalid sequences are treated as U+FFFD).
    void setString(std::string_view utf8);
    const std::string& string() const;

    // The tokens of the current text, in order, as UTF-8 substrings of it.
    std::vector<std::string> tokens();
    // The same tokens as views into string(), valid until the text changes.
    std::vector<std::string_view> tokenViews();
    // The same into `out` (cleared first), whose storage is reused from text to text.
    void tokenViews(std::vector<std::string_view>& out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace glimmora::text
