/*
 * Checks that dates written in free text are found with the right byte range and the right
 * instant. Table rows pair an input with the matches it must give, and expectMatches runs a
 * detector over the input and compares the two. The format tables are read in UTC, so an expected
 * instant equals the written time unless the input carries its own offset. The tests after them
 * cover byte offsets, broken UTF-8, time zones, repeatability, random input and calls from several
 * threads.
 */
#include "platform/text/DateDetector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace glimmora::text {
namespace {

using namespace std::chrono;

// The hour defaults to 12 because a date written without a time is expected at noon in the
// detector's zone, so utc(2020, 3, 12) is what a bare "2020-03-12" must give in UTC.
Instant utc(int y, unsigned m, unsigned d, int hh = 12, int mm = 0, int ss = 0) {
    return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

struct Expected {
    std::string text;  // the matched part of the input
    Instant date;
};

// The expected matches stand in the order in which they occur in the input; an empty list means
// that no date may be found.
struct Case {
    std::string input;
    std::vector<Expected> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.input << '"'; }

std::string describe(Instant instant) {
    // floor, not a truncating cast, keeps the time of day positive before 1970: 1969-07-20 20:17
    // is day -165 plus 20:17, where truncation would give day -164 minus 3:43.
    const auto days = floor<std::chrono::days>(instant);
    const year_month_day ymd{days};
    const hh_mm_ss hms{instant - days};
    char buffer[64];
    // Nothing below a second is printed, so the row ending in "05.250Z" matches an expected
    // 14:30:05 whether or not the detector keeps the fraction.
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02ld:%02ld:%02ld UTC", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), long(hms.hours().count()),
                  long(hms.minutes().count()), long(hms.seconds().count()));
    return buffer;
}

void expectMatches(const DateDetector& detector, const Case& c) {
    const auto found = detector.matches(c.input);
    // A fatal assertion, since the loop indexes c.expected with the positions of found. It leaves
    // only this function; the calling test goes on.
    ASSERT_EQ(found.size(), c.expected.size()) << "in \"" << c.input << '"';
    for (std::size_t i = 0; i < found.size(); ++i) {
        // These two bounds must hold before the substr below, which throws when its start lies
        // past the end of the input.
        ASSERT_LE(found[i].begin, found[i].end);
        ASSERT_LE(found[i].end, c.input.size());
        EXPECT_EQ(c.input.substr(found[i].begin, found[i].end - found[i].begin), c.expected[i].text)
            << "in \"" << c.input << '"';
        EXPECT_EQ(describe(found[i].date), describe(c.expected[i].date)) << "in \"" << c.input << '"';
    }
}

std::shared_ptr<const DateDetector> detectorIn(const char* zone) {
    auto detector = DateDetector::create(zone);
    // ASSERT_NE needs a function returning void, so a failure is only recorded here and null is
    // still returned. Callers therefore assert on the result again before they dereference it.
    EXPECT_NE(detector, nullptr) << zone;
    return detector;
}

// ---------------------------------------------------------------------------
// Formats, read in UTC so that the instants are the wall times.

class DateFormatsTest : public testing::TestWithParam<Case> {};

TEST_P(DateFormatsTest, FindsTheDatesOfTheText) {
    const auto detector = detectorIn("UTC");
    ASSERT_NE(detector, nullptr);
    expectMatches(*detector, GetParam());
}

// A written offset is subtracted to reach UTC: 14:30+01:00 is 13:30, and 14:30-0530 is 20:00. An
// impossible offset such as +25:00 drops out of the match but leaves the time before it. An
// underscore may touch a date, unlike a letter, and "09.41" is not taken as a time, so the
// screenshot name yields noon.
INSTANTIATE_TEST_SUITE_P(
    Iso, DateFormatsTest,
    testing::Values(
        Case{"2020-03-12", {{"2020-03-12", utc(2020, 3, 12)}}},
        Case{"Report 2020-03-12.pdf", {{"2020-03-12", utc(2020, 3, 12)}}},
        Case{"Screenshot_2020-03-12_at_09.41", {{"2020-03-12", utc(2020, 3, 12)}}},
        Case{"2020/03/12", {{"2020/03/12", utc(2020, 3, 12)}}},
        Case{"2020-03-12 14:30", {{"2020-03-12 14:30", utc(2020, 3, 12, 14, 30)}}},
        Case{"2020-03-12T14:30:05", {{"2020-03-12T14:30:05", utc(2020, 3, 12, 14, 30, 5)}}},
        Case{"2020-03-12T14:30:05.250Z", {{"2020-03-12T14:30:05.250Z", utc(2020, 3, 12, 14, 30, 5)}}},
        Case{"2020-03-12T14:30+01:00", {{"2020-03-12T14:30+01:00", utc(2020, 3, 12, 13, 30)}}},
        Case{"2020-03-12 14:30:00-0530", {{"2020-03-12 14:30:00-0530", utc(2020, 3, 12, 20, 0)}}},
        // A time range, not an offset.
        Case{"2020-03-12 09:00-10:00 standup", {{"2020-03-12 09:00", utc(2020, 3, 12, 9, 0)}}},
        // An invalid time leaves the date.
        Case{"2020-03-12 25:00", {{"2020-03-12", utc(2020, 3, 12)}}},
        Case{"2020-03-12 14:61", {{"2020-03-12", utc(2020, 3, 12)}}},
        Case{"2020-03-12 14:30abc", {{"2020-03-12", utc(2020, 3, 12)}}},
        Case{"2020-03-12T14:30+25:00", {{"2020-03-12T14:30", utc(2020, 3, 12, 14, 30)}}}));

// With slashes the month comes first, so 3/12 is 12 March and not 3 December. Two-digit years turn
// over between 68 and 69: 68 reads as 2068, 69 as 1969.
INSTANTIATE_TEST_SUITE_P(
    MonthFirst, DateFormatsTest,
    testing::Values(
        Case{"3/12/2020", {{"3/12/2020", utc(2020, 3, 12)}}},
        Case{"03/12/2020", {{"03/12/2020", utc(2020, 3, 12)}}},
        Case{"due 12/31/2020.", {{"12/31/2020", utc(2020, 12, 31)}}},
        Case{"3/12/20", {{"3/12/20", utc(2020, 3, 12)}}},
        Case{"1/1/00", {{"1/1/00", utc(2000, 1, 1)}}},
        Case{"1/1/68", {{"1/1/68", utc(2068, 1, 1)}}},
        Case{"1/1/69", {{"1/1/69", utc(1969, 1, 1)}}},
        Case{"1/1/99", {{"1/1/99", utc(1999, 1, 1)}}},
        Case{"3/12/2020 2:30 PM", {{"3/12/2020 2:30 PM", utc(2020, 3, 12, 14, 30)}}}));

// A weekday joins the match only when it fits the date: 12 March was a Monday in 2018 but a
// Thursday in 2020. On the twelve-hour clock 12 AM is 00:00 and 12pm is 12:00, while "13 PM" is no
// time at all, so the match ends at the year and the instant falls back to noon.
INSTANTIATE_TEST_SUITE_P(
    NamedMonth, DateFormatsTest,
    testing::Values(
        Case{"Meeting on 12 March 2020", {{"12 March 2020", utc(2020, 3, 12)}}},
        Case{"12 mar 2020", {{"12 mar 2020", utc(2020, 3, 12)}}},
        Case{"12 MAR. 2020", {{"12 MAR. 2020", utc(2020, 3, 12)}}},
        Case{"1st January 2021", {{"1st January 2021", utc(2021, 1, 1)}}},
        Case{"22nd of June, 2021", {{"22nd of June, 2021", utc(2021, 6, 22)}}},
        Case{"12-Mar-2020", {{"12-Mar-2020", utc(2020, 3, 12)}}},
        Case{"March 12, 2020", {{"March 12, 2020", utc(2020, 3, 12)}}},
        Case{"March 12 2020", {{"March 12 2020", utc(2020, 3, 12)}}},
        Case{"Sept. 3rd, 2019", {{"Sept. 3rd, 2019", utc(2019, 9, 3)}}},
        Case{"sep 3,2019", {{"sep 3,2019", utc(2019, 9, 3)}}},
        Case{"DECEMBER 24TH 2022", {{"DECEMBER 24TH 2022", utc(2022, 12, 24)}}},
        Case{"Monday, 12 March 2018", {{"Monday, 12 March 2018", utc(2018, 3, 12)}}},
        Case{"Thu Mar 12 2020", {{"Thu Mar 12 2020", utc(2020, 3, 12)}}},
        Case{"Thursday, March 12, 2020", {{"Thursday, March 12, 2020", utc(2020, 3, 12)}}},
        // A weekday that is not the date's stays outside the match.
        Case{"Monday, 12 March 2020", {{"12 March 2020", utc(2020, 3, 12)}}},
        Case{"12 March 2020 at 14:30", {{"12 March 2020 at 14:30", utc(2020, 3, 12, 14, 30)}}},
        Case{"March 12, 2020 2:30 PM", {{"March 12, 2020 2:30 PM", utc(2020, 3, 12, 14, 30)}}},
        Case{"March 12, 2020, 9:05:30 a.m.", {{"March 12, 2020, 9:05:30 a.m.", utc(2020, 3, 12, 9, 5, 30)}}},
        Case{"Wed, 11 Mar 2020 10:00:00 +0000", {{"Wed, 11 Mar 2020 10:00:00 +0000", utc(2020, 3, 11, 10, 0)}}},
        Case{"12 March 2020 14:30:00 -0500", {{"12 March 2020 14:30:00 -0500", utc(2020, 3, 12, 19, 30)}}},
        Case{"March 12, 2020 at 12 AM", {{"March 12, 2020 at 12 AM", utc(2020, 3, 12, 0, 0)}}},
        Case{"March 12, 2020 12pm", {{"March 12, 2020 12pm", utc(2020, 3, 12, 12, 0)}}},
        // U+202F before the meridiem, as formatted times often have it.
        Case{"Mar 12, 2020 at 2:30\u202FPM", {{"Mar 12, 2020 at 2:30\u202FPM", utc(2020, 3, 12, 14, 30)}}},
        // Numbers after a date that do not form a time.
        Case{"12 March 2020 10 items", {{"12 March 2020", utc(2020, 3, 12)}}},
        Case{"12 March 2020 13 PM", {{"12 March 2020", utc(2020, 3, 12)}}},
        // Overlapping candidates: the leftmost one wins.
        Case{"March 12 April 2020", {{"12 April 2020", utc(2020, 4, 12)}}}));

// A comma without a space is enough to separate two dates, and a date that occurs twice is
// reported twice, each with its own range.
INSTANTIATE_TEST_SUITE_P(
    Several, DateFormatsTest,
    testing::Values(
        Case{"from 2020-03-12 to 14 April 2020",
             {{"2020-03-12", utc(2020, 3, 12)}, {"14 April 2020", utc(2020, 4, 14)}}},
        Case{"3/1/2020,3/2/2020", {{"3/1/2020", utc(2020, 3, 1)}, {"3/2/2020", utc(2020, 3, 2)}}},
        Case{"2020-03-12 2020-03-12", {{"2020-03-12", utc(2020, 3, 12)}, {"2020-03-12", utc(2020, 3, 12)}}}));

// 2000 is a leap year because it is divisible by 400; the table of non-dates holds its
// counterpart, 1900, which is divisible by 100 only. The 1969 row needs an instant before the
// epoch.
INSTANTIATE_TEST_SUITE_P(
    Calendar, DateFormatsTest,
    testing::Values(
        Case{"2020-02-29", {{"2020-02-29", utc(2020, 2, 29)}}},
        Case{"2000-02-29", {{"2000-02-29", utc(2000, 2, 29)}}},
        Case{"29 February 2024", {{"29 February 2024", utc(2024, 2, 29)}}},
        Case{"2021-12-31 23:59:59", {{"2021-12-31 23:59:59", utc(2021, 12, 31, 23, 59, 59)}}},
        Case{"1969-07-20 20:17", {{"1969-07-20 20:17", utc(1969, 7, 20, 20, 17)}}}));

// An impossible date is dropped, not repaired or read another way: 13/12/2020 does not become 13
// December. Likewise a longer number is not cut down to a date, so neither 12020-01-01 nor
// 3/12/20201 yields a match.
INSTANTIATE_TEST_SUITE_P(
    NotDates, DateFormatsTest,
    testing::Values(
        Case{"", {}}, Case{"no digits here at all", {}},
        // Relative words, times alone, dates without a year.
        Case{"today at 14:30", {}}, Case{"next Monday", {}}, Case{"14:30:05", {}},
        Case{"March 12", {}}, Case{"12 March", {}}, Case{"3/12", {}}, Case{"March 2020", {}},
        // Invalid calendar dates.
        Case{"2021-02-29", {}}, Case{"1900-02-29", {}}, Case{"2020-02-30", {}},
        Case{"31 April 2020", {}}, Case{"2020-13-01", {}}, Case{"2020-00-10", {}},
        Case{"2020-01-00", {}}, Case{"13/12/2020", {}}, Case{"2/30/20", {}},
        Case{"February 29, 2021", {}}, Case{"0999-01-01", {}},
        // Inside longer runs of letters and digits.
        Case{"12020-01-01", {}}, Case{"a2020-01-01b", {}}, Case{"2020-01-01b", {}},
        Case{"x3/12/2020", {}}, Case{"3/12/2020x", {}}, Case{"3/12/202", {}},
        Case{"3/12/20201", {}}, Case{"12 March 20201", {}}, Case{"112 March 2020", {}},
        Case{"12 Marching 2020", {}}, Case{"Mayday 5, 2020", {}},
        Case{"\xC3\xA9" "2020-01-01", {}},       // é before
        Case{"2020-01-01\xE6\x97\xA5", {}},      // a CJK letter after
        Case{"version 1.2.2020", {}}, Case{"call 555-1234 or 2020-1234", {}}));

// ---------------------------------------------------------------------------

TEST(DateDetectorTest, OffsetsAreUtf8Bytes) {
    const auto detector = detectorIn("UTC");
    ASSERT_NE(detector, nullptr);
    // The accented letters take two bytes each and the dash three, so "12 March" starts at byte 16
    // although only 10 characters precede it. The four-byte emoji then shifts the second date,
    // which would expose offsets counted in characters or UTF-16 units.
    const std::string text = "Ünïcödé — 12 March 2020 \xF0\x9F\x93\xB7 2020-03-13";
    const auto found = detector->matches(text);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].begin, text.find("12 March"));
    EXPECT_EQ(found[0].end, text.find("12 March") + std::string("12 March 2020").size());
    EXPECT_EQ(found[1].begin, text.find("2020-03-13"));
    // The end offset is exclusive, so a date that closes the text ends at its size.
    EXPECT_EQ(found[1].end, text.size());
}

TEST(DateDetectorTest, InvalidBytesAreNotLetters) {
    const auto detector = detectorIn("UTC");
    ASSERT_NE(detector, nullptr);
    // The literals are split because a hex escape takes in every hex digit that follows, so
    // "\xFF2020" would be read as one oversized escape.
    expectMatches(*detector, Case{"\xFF" "2020-03-12\x80", {{"2020-03-12", utc(2020, 3, 12)}}});
    // Here the bytes are a three-byte sequence cut short and a lone lead byte. Complete letters in
    // the same places block a match, as the é and CJK rows among the non-dates show.
    expectMatches(*detector, Case{"\xE6\x97" "12 March 2020\xC3", {{"12 March 2020", utc(2020, 3, 12)}}});
}

TEST(DateDetectorTest, ReadsLocalTimesInTheDetectorsZone) {
    struct ZoneCase {
        const char* zone;
        Case c;
    };
    // New York is 4 hours behind UTC in summer time and 5 in winter, so noon becomes 16:00 or
    // 17:00. On 8 March 02:30 does not exist, and the earlier offset of 5 hours gives 07:30. On 1
    // November 01:30 happens at 05:30 and again at 06:30 UTC, and the second is expected.
    const std::vector<ZoneCase> cases{
        // Noon, summer time (from 8 March 2020) and winter time.
        {"America/New_York", {"12 March 2020", {{"12 March 2020", utc(2020, 3, 12, 16, 0)}}}},
        {"America/New_York", {"2020-01-15", {{"2020-01-15", utc(2020, 1, 15, 17, 0)}}}},
        {"America/New_York", {"2020-03-12 14:30", {{"2020-03-12 14:30", utc(2020, 3, 12, 18, 30)}}}},
        // A skipped wall time is read with the offset from before the change, a repeated
        // one as its later (standard-time) occurrence.
        {"America/New_York", {"2020-03-08 02:30", {{"2020-03-08 02:30", utc(2020, 3, 8, 7, 30)}}}},
        {"America/New_York", {"2020-11-01 01:30", {{"2020-11-01 01:30", utc(2020, 11, 1, 6, 30)}}}},
        {"Asia/Kolkata", {"12 March 2020", {{"12 March 2020", utc(2020, 3, 12, 6, 30)}}}},
        {"Asia/Kolkata", {"3/12/2020 2:30 PM", {{"3/12/2020 2:30 PM", utc(2020, 3, 12, 9, 0)}}}},
        // An explicit offset wins over the zone.
        {"Asia/Kolkata", {"2020-03-12T14:30Z", {{"2020-03-12T14:30Z", utc(2020, 3, 12, 14, 30)}}}},
        {"Europe/Berlin", {"1 July 2021 at 08:00", {{"1 July 2021 at 08:00", utc(2021, 7, 1, 6, 0)}}}},
    };
    for (const auto& zc : cases) {
        const auto detector = detectorIn(zc.zone);
        ASSERT_NE(detector, nullptr);
        // expectMatches names only the input in its messages, so the trace adds the zone to them.
        SCOPED_TRACE(zc.zone);
        expectMatches(*detector, zc.c);
    }
}

TEST(DateDetectorTest, SameTextGivesSameInstantsEveryTime) {
    const std::string text = "Thu Mar 12 2020, 3/13/20 2:30 PM and 2020-03-14T08:00:00";
    const auto first = detectorIn("Europe/London");
    const auto second = detectorIn("Europe/London");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The second call on one detector shows that the first left nothing behind that changes the
    // result; the call on another detector shows that the result does not depend on the instance.
    const auto a = first->matches(text);
    const auto b = first->matches(text);
    const auto c = second->matches(text);
    ASSERT_EQ(a.size(), 3u);
    for (const auto* other : {&b, &c}) {
        ASSERT_EQ(other->size(), a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ((*other)[i].begin, a[i].begin);
            EXPECT_EQ((*other)[i].end, a[i].end);
            EXPECT_EQ((*other)[i].date, a[i].date);
        }
    }
}

TEST(DateDetectorTest, CreationFailsOnlyForUnknownZones) {
    EXPECT_NE(DateDetector::create(), nullptr);
    EXPECT_NE(DateDetector::create("UTC"), nullptr);
    EXPECT_NE(DateDetector::create("Asia/Kolkata"), nullptr);
    EXPECT_EQ(DateDetector::create("Mars/Olympus_Mons"), nullptr);
    // ICU uses this id for a zone it does not recognise, so it has to be refused just like a
    // made-up name.
    EXPECT_EQ(DateDetector::create("Etc/Unknown"), nullptr);
    EXPECT_EQ(DateDetector::create("\xFF\xFE"), nullptr);
    EXPECT_EQ(DateDetector::create(std::string(1000, 'A')), nullptr);
}

TEST(DateDetectorTest, EmptyZoneIsTheSystemZone) {
    const char* previous = std::getenv("TZ");
    // The value is copied before setenv runs, because the pointer from getenv may no longer hold
    // the old value once the variable changes.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("TZ", "Asia/Kolkata", 1);
    const auto detector = DateDetector::create();
    // TZ is restored before the first assertion, since a failing ASSERT returns at once and would
    // leave the changed zone to later tests. It also means that matching runs under the old TZ:
    // noon must still come out as 06:30 UTC, so the zone has to be fixed at creation.
    if (saved) setenv("TZ", saved->c_str(), 1); else unsetenv("TZ");
    ASSERT_NE(detector, nullptr);
    expectMatches(*detector, Case{"12 March 2020", {{"12 March 2020", utc(2020, 3, 12, 6, 30)}}});
}

TEST(DateDetectorTest, GarbageNeverBreaksTheScanner) {
    const auto detector = detectorIn("America/New_York");
    ASSERT_NE(detector, nullptr);
    // Bytes biased towards the characters that dates are made of.
    const std::string alphabet = "0123456789/-:.,+ TZtapmMarchSeptJanThu\xC2\xA0\xE2\x80\xAF\xFF\x80\xC3";
    // The fixed seed repeats the same inputs on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(20200312);
    std::uniform_int_distribution<std::size_t> length(0, 64);
    // The type is int because uniform_int_distribution is not defined for character types; the
    // value is cast to char where it is used.
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 20000; ++round) {
        std::string text(length(random), '\0');
        // Even rounds draw from the alphabet, odd rounds from all 256 byte values. Single bytes
        // are picked, so the multi-byte spaces in the alphabet mostly arrive in pieces.
        for (char& c : text) c = round % 2 == 0 ? alphabet[pick(random)] : static_cast<char>(anyByte(random));
        const auto found = detector->matches(text);
        std::size_t previousEnd = 0;
        for (const auto& m : found) {
            // Matches must come in text order without overlapping, though one may start exactly
            // where the previous one ended. They must also be non-empty and stay within the text.
            ASSERT_LE(previousEnd, m.begin);
            ASSERT_LT(m.begin, m.end);
            ASSERT_LE(m.end, text.size());
            previousEnd = m.end;
        }
    }
}

TEST(DateDetectorTest, MatchesConcurrently) {
    const auto detector = detectorIn("America/New_York");
    ASSERT_NE(detector, nullptr);
    const std::vector<std::string> lines{
        "Meeting on 12 March 2020 at 14:30", "Invoice 3/12/20 total $12.00",
        "2020-11-01 01:30 and 2020-03-08T02:30:00", "Thu Mar 12 2020", "nothing to see here",
        "Sept. 3rd, 2019 2 PM", "2012-12-21T00:00:00+01:00"};
    std::vector<std::vector<DateMatch>> expected;
    // The reference results are computed on this thread before the others start, and are only read
    // after that.
    for (const auto& line : lines) expected.push_back(detector->matches(line));

    constexpr int kThreads = 8;
    // Each thread writes only its own element, so the counters need no lock.
    std::vector<int> mismatches(kThreads, 0);
    {
        // A jthread joins when destroyed, so the end of this block waits for all threads before
        // the counters are read. The data they use by reference is declared outside it and
        // outlives them.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is captured by value because the loop goes on changing t while the
            // threads run.
            threads.emplace_back([&, t] {
                for (int round = 0; round < 300; ++round) {
                    const std::size_t i = static_cast<std::size_t>(round + t) % lines.size();
                    const auto found = detector->matches(lines[i]);
                    // The sizes are compared first, and the loop condition tests same before each
                    // step, so expected[i] is not indexed when the counts differ.
                    bool same = found.size() == expected[i].size();
                    for (std::size_t k = 0; same && k < found.size(); ++k)
                        same = found[k].begin == expected[i][k].begin && found[k].end == expected[i][k].end &&
                               found[k].date == expected[i][k].date;
                    if (!same) ++mismatches[static_cast<std::size_t>(t)];
                }
            });
        }
    }
    // Checking the counters here gives at most one failure per thread, not one for each of its 300
    // rounds.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace glimmora::text
