#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace glimmora::detail {

// Finds, among many short keys, the few that may contain a given text, without looking at
// every key: each key is listed under every three-byte sequence of its UTF-8 text, and a
// text's candidates are the keys listed under all of its own sequences. The candidates are
// a superset of the keys whose bytes contain the text; callers confirm each one.
//
// Not synchronised: the owner guards it together with the keys it describes.
class KeyGramIndex {
public:
    static constexpr std::size_t gramLength = 3;

    // Ids must grow with every call (the lists stay sorted by appending).
    void addKey(std::uint32_t keyId, std::string_view key);

    // Whether a needle is long enough for the grams to narrow anything down.
    static bool canFilter(std::string_view needle) { return needle.size() >= gramLength; }

    // Ids, ascending, of the keys listed under every gram of the needle (which must pass
    // canFilter).
    std::vector<std::uint32_t> candidates(std::string_view needle) const;

    // Bytes held by the lists and the table, for memory accounting.
    std::size_t memoryBytes() const;

private:
    using Gram = std::uint32_t;
    static Gram gramAt(std::string_view text, std::size_t position);

    std::unordered_map<Gram, std::vector<std::uint32_t>> lists_;
    std::vector<Gram> scratch_;
};

}  // namespace glimmora::detail
