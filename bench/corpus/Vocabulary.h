#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "bench/corpus/Rng.h"

namespace glimmora::corpus {

// The words, labels, numbers and dates a synthetic screenshot shows. Plain ASCII, so the
// truth files need no normalisation.
class Vocabulary {
public:
    // Reads a one-word-a-line dictionary, keeping lower-case alphabetic words of 2 to 12
    // letters; falls back to a small built-in list when the file is missing.
    static Vocabulary load(const std::filesystem::path& dictionary);

    std::size_t size() const { return words_.size(); }

    std::string word(Rng& rng) const;         // lower case, biased towards short words
    std::string capitalised(Rng& rng) const;  // "Harbour"
    std::string title(Rng& rng, int minWords, int maxWords) const;  // "Quarterly Harbour Review"
    // A sentence of prose: capitalised start, now and then a number, a name or a date.
    std::string sentence(Rng& rng, int minWords, int maxWords) const;
    std::string number(Rng& rng) const;       // "42", "1,024", "3.5", "87%"
    std::string date(Rng& rng) const;         // "2021-03-04", "3/4/2021", "4 March 2021", ...
    std::string time(Rng& rng) const;         // "10:42 AM", "17:05"
    std::string fileSize(Rng& rng) const;     // "2.4 MB"
    std::string amount(Rng& rng) const;       // "$1,234.56"
    std::string uiLabel(Rng& rng) const;      // "Export as PDF"
    std::string appName(Rng& rng) const;      // "Notes", "Glimmora"
    std::string sectionHeader(Rng& rng) const;  // "FAVORITES"
    std::string status(Rng& rng) const;       // "Pending"
    std::string personName(Rng& rng) const;   // "Maria Lopez"
    std::string identifier(Rng& rng) const;   // "loadItems", "item_count"

private:
    std::vector<std::string> words_;
};

}  // namespace glimmora::corpus
