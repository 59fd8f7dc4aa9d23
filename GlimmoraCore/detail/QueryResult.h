#pragma once
#include <cstddef>
#include <functional>

namespace glimmora::detail {

// How much one query term adds to the score of one item.
template <class Value>
struct QueryResult {
    Value value;
    double weight;

    bool operator==(const QueryResult&) const = default;
};

// Hashes both the value and the weight, so results equal by value but weighted differently
// stay apart in a set.
template <class Value, class Hash = std::hash<Value>>
struct QueryResultHash {
    std::size_t operator()(const QueryResult<Value>& result) const noexcept {
        std::size_t seed = Hash{}(result.value);
        const std::size_t weightHash = std::hash<double>{}(result.weight);
        seed ^= weightHash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};

}  // namespace glimmora::detail

template <class Value>
struct std::hash<glimmora::detail::QueryResult<Value>> : glimmora::detail::QueryResultHash<Value> {};
