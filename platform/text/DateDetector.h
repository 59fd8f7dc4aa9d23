#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text/Instant.h"

namespace glimmora::text {

struct DateMatch {
    std::size_t begin = 0;  // byte offsets into the UTF-8 text
    std::size_t end = 0;
    Instant date;
};

// Finds absolute dates in English text: leftmost-longest, non-overlapping, in text order.
// The same text gives the same instants whenever it is read (relative words, times alone
// and dates without a year are not dates). Safe for concurrent matching.
class DateDetector {
public:
    // The time zone in which dates without an offset are read; empty means the system's
    // local zone (an IANA name such as "Europe/Berlin" in tests).
    explicit DateDetector(std::string_view timeZone = {});
    ~DateDetector();
    DateDetector(const DateDetector&) = delete;
    DateDetector& operator=(const DateDetector&) = delete;

    // Absent when the detector cannot be made (for example an unknown time zone).
    static std::shared_ptr<const DateDetector> create(std::string_view timeZone = {});

    std::vector<DateMatch> matches(std::string_view utf8) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace glimmora::text
