/*
 * Maps the speed setting to and from its stored text through one shared pair of constants, so a
 * written value reads back unchanged, and derives the concurrency limit from it.
 */
#include "GlimmoraCore/IndexSpeed.h"

#include <algorithm>

namespace glimmora {

namespace {
constexpr std::string_view standardRaw = "standard";
constexpr std::string_view fastRaw = "fast";
}  // namespace

std::optional<IndexSpeed> indexSpeedFromRawValue(std::string_view raw) {
    if (raw == standardRaw) return IndexSpeed::standard;
    if (raw == fastRaw) return IndexSpeed::fast;
    return std::nullopt;
}

std::string_view rawValue(IndexSpeed speed) {
    switch (speed) {
        case IndexSpeed::standard: return standardRaw;
        case IndexSpeed::fast: return fastRaw;
    }
    // Reached only when speed holds a value outside the enumerators, such as one made by a cast.
    return standardRaw;
}

int operationCount(IndexSpeed speed, int processorCount) {
    const int processors = std::max(processorCount, 1);
    switch (speed) {
        // 8 processors give 6; 1 or 2 would give -1 or 0, so the floor keeps one operation.
        case IndexSpeed::standard: return std::max(processors - 2, 1);
        case IndexSpeed::fast: return processors;
    }
    return 1;
}

}  // namespace glimmora
