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
//
// Formats: "2020-03-12" (also with "/"), optionally with a time ("2020-03-12 14:30",
// "2020-03-12T14:30:05", with "Z" or "+01:00" in the ISO form); "3/12/2020" and "3/12/20"
// (month first; years 00-68 are 2000-2068, 69-99 are 1969-1999); "12 March 2020",
// "12th of March, 2020", "12-Mar-2020", "March 12, 2020", "Mar. 12th 2020". Month and
// weekday names are English, full or abbreviated ("Sept" too), in any letter case. A
// weekday before the date ("Thu Mar 12 2020") is part of the match when it is the date's
// weekday. A time may follow any date ("12 March 2020 at 14:30", "3/12/2020, 2:30 PM").
// Dates are checked against the calendar and have four-digit years (1000-9999).
//
// A date without a time stands for noon, local time. Local times are read in the
// detector's zone: a wall time skipped by a daylight-saving change is read with the
// offset from before the change (02:30 becomes 03:30 summer time), and a wall time that
// occurs twice is read as its later occurrence (standard time).
//
// A match neither starts nor ends inside a run of letters and digits ("12020-01-01"
// holds no date). Any input is accepted, including invalid UTF-8.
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

    // The calendar day, in the detector's zone, on which the instant falls (its local
    // date, counted like a UTC date).
    std::chrono::sys_days localDay(Instant instant) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace glimmora::text
