#pragma once
#include <chrono>
#include <cstddef>
#include <functional>

namespace glimmora::text {

// A point in time found in text. Dates in text have at most second precision.
using Instant = std::chrono::sys_seconds;

struct InstantHash {
    std::size_t operator()(Instant instant) const noexcept {
        return std::hash<long long>{}(instant.time_since_epoch().count());
    }
};

}  // namespace glimmora::text
