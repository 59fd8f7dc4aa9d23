#pragma once
#include <optional>
#include <string_view>

namespace glimmora {

// How hard the indexer works: how many items it indexes at once. Stored by its raw value.
enum class IndexSpeed { standard, fast };

// Exactly "standard" or "fast" (case-sensitive, no trimming); any other text gives no value.
std::optional<IndexSpeed> indexSpeedFromRawValue(std::string_view raw);
std::string_view rawValue(IndexSpeed speed);

// The number of operations an indexer runs at once on a machine with processorCount
// processors: all of them for fast; two fewer, but at least one, for standard, which leaves
// room for the rest of the machine. A count of 0 or less (the standard library reports 0
// when it cannot tell) counts as one processor.
int operationCount(IndexSpeed speed, int processorCount);

}  // namespace glimmora
