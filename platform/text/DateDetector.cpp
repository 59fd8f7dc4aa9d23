#include "platform/text/DateDetector.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

namespace glimmora::text {

namespace {

// ---------------------------------------------------------------------------
// Civil calendar (proleptic Gregorian), independent of any zone.

constexpr bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int daysInMonth(int year, int month) {
    constexpr std::array<int, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[static_cast<std::size_t>(month - 1)];
}

// Years outside four digits are not written in the formats we read; keeping to them also
// keeps every instant far inside what the zone data and 64-bit seconds can express.
constexpr bool isValidDate(int year, int month, int day) {
    return year >= 1000 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

// Days since 1970-01-01 of a valid civil date.
constexpr std::int64_t daysFromCivil(int year, int month, int day) {
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t shiftedMonth = month > 2 ? month - 3 : month + 9;
    const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// 0 = Sunday ... 6 = Saturday.
constexpr int weekdayOf(std::int64_t daysSinceEpoch) {
    const std::int64_t w = (daysSinceEpoch + 4) % 7;  // 1970-01-01 was a Thursday
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// ---------------------------------------------------------------------------
// Characters. Only ASCII takes part in a date; everything else matters only for word
// boundaries, where any letter or digit of any script continues a word and an invalid
// byte does not.

constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool isAsciiAlnum(unsigned char c) { return isDigit(c) || isAsciiLetter(c); }
constexpr unsigned char toLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c;
}

class Text {
public:
    explicit Text(std::string_view s) : s_(s) {}

    std::size_t size() const { return s_.size(); }
    bool at(std::size_t pos, char c) const { return pos < s_.size() && s_[pos] == c; }
    unsigned char byte(std::size_t pos) const {
        return pos < s_.size() ? static_cast<unsigned char>(s_[pos]) : 0;
    }
    bool digitAt(std::size_t pos) const { return isDigit(byte(pos)); }

    // Whether the character that starts at pos is a letter or digit.
    bool wordCharAt(std::size_t pos) const {
        if (pos >= s_.size()) return false;
        const unsigned char b = byte(pos);
        if (b < 0x80) return isAsciiAlnum(b);
        const auto* p = reinterpret_cast<const std::uint8_t*>(s_.data() + pos);
        const auto length = static_cast<std::int32_t>(std::min<std::size_t>(s_.size() - pos, 4));
        std::int32_t i = 0;
        UChar32 c = 0;
        U8_NEXT(p, i, length, c);
        return c >= 0 && u_isalnum(c);
    }

    // Whether the character that ends at pos is a letter or digit.
    bool wordCharBefore(std::size_t pos) const {
        if (pos == 0 || pos > s_.size()) return false;
        const unsigned char b = byte(pos - 1);
        if (b < 0x80) return isAsciiAlnum(b);
        const std::size_t back = std::min<std::size_t>(pos, 4);
        const auto* p = reinterpret_cast<const std::uint8_t*>(s_.data() + pos - back);
        auto i = static_cast<std::int32_t>(back);
        UChar32 c = 0;
        U8_PREV(p, 0, i, c);
        return c >= 0 && u_isalnum(c);
    }

    // Length of a space character at pos (ASCII space or tab, no-break, narrow no-break
    // and thin spaces, which formatted times and OCR output use), 0 if none.
    std::size_t spaceAt(std::size_t pos) const {
        const unsigned char b = byte(pos);
        if (b == ' ' || b == '\t') return 1;
        if (b == 0xC2 && byte(pos + 1) == 0xA0) return 2;
        if (b == 0xE2 && byte(pos + 1) == 0x80 && (byte(pos + 2) == 0xAF || byte(pos + 2) == 0x89))
            return 3;
        return 0;
    }

    // End of a run of spaces from pos; pos itself when there is none.
    std::size_t skipSpaces(std::size_t pos) const {
        while (const std::size_t n = spaceAt(pos)) pos += n;
        return pos;
    }

    // The whole run of ASCII digits at pos, when its length is within [minDigits, maxDigits].
    // Reading the whole run keeps "12020" from being read as a year.
    bool number(std::size_t& pos, int minDigits, int maxDigits, int& value) const {
        std::size_t end = pos;
        while (digitAt(end)) ++end;
        const auto count = static_cast<int>(end - pos);
        if (count < minDigits || count > maxDigits) return false;
        value = 0;
        for (std::size_t i = pos; i < end; ++i) value = value * 10 + (byte(i) - '0');
        pos = end;
        return true;
    }

    // The run of ASCII letters at pos as a letter-case-free key (see wordKey), when it
    // forms a whole word of at most 12 letters; 0 otherwise.
    std::uint64_t word(std::size_t pos, std::size_t& length) const;

    // Case-insensitive ASCII keyword at pos that is not followed by a letter or digit.
    bool keyword(std::size_t pos, std::string_view lowerWord) const {
        if (pos + lowerWord.size() > s_.size()) return false;
        for (std::size_t i = 0; i < lowerWord.size(); ++i)
            if (toLower(byte(pos + i)) != static_cast<unsigned char>(lowerWord[i])) return false;
        return !wordCharAt(pos + lowerWord.size());
    }

private:
    std::string_view s_;
};

// ---------------------------------------------------------------------------
// Names.

// Up to 12 letters, 5 bits each, so that a name is found with one integer comparison.
constexpr std::uint64_t wordKey(std::string_view lowerWord) {
    std::uint64_t key = 0;
    for (char c : lowerWord) key = key * 32 + static_cast<unsigned char>(c) - 'a' + 1;
    return key;
}

std::uint64_t Text::word(std::size_t pos, std::size_t& length) const {
    std::uint64_t key = 0;
    std::size_t end = pos;
    for (; end - pos <= 12 && isAsciiLetter(byte(end)); ++end)
        key = key * 32 + toLower(byte(end)) - 'a' + 1;
    length = end - pos;
    if (length == 0 || length > 12 || wordCharAt(end)) return 0;
    return key;
}

struct Name {
    constexpr Name(std::string_view text, int value) : key(wordKey(text)), value(value) {}
    std::uint64_t key;
    int value;
};

constexpr std::array<Name, 24> kMonthNames{{
    {"january", 1},  {"jan", 1},  {"february", 2}, {"feb", 2},      {"march", 3},
    {"mar", 3},      {"april", 4}, {"apr", 4},     {"may", 5},      {"june", 6},
    {"jun", 6},      {"july", 7},  {"jul", 7},     {"august", 8},   {"aug", 8},
    {"september", 9}, {"sept", 9}, {"sep", 9},     {"october", 10}, {"oct", 10},
    {"november", 11}, {"nov", 11}, {"december", 12}, {"dec", 12},
}};

constexpr std::array<Name, 17> kWeekdayNames{{
    {"sunday", 0},   {"sun", 0},    {"monday", 1},   {"mon", 1},   {"tuesday", 2},
    {"tues", 2},     {"tue", 2},    {"wednesday", 3}, {"wed", 3},  {"thursday", 4},
    {"thurs", 4},    {"thur", 4},   {"thu", 4},      {"friday", 5}, {"fri", 5},
    {"saturday", 6}, {"sat", 6},
}};

// Whether a word that starts with c can be a month or weekday name.
constexpr bool mayStartName(unsigned char c) {
    switch (toLower(c)) {
    case 'a': case 'd': case 'f': case 'j': case 'm': case 'n': case 'o': case 's': case 't': case 'w':
        return true;
    default:
        return false;
    }
}

template <std::size_t N>
bool findName(const std::array<Name, N>& names, std::uint64_t key, int& value) {
    for (const Name& name : names) {
        if (name.key == key) {
            value = name.value;
            return true;
        }
    }
    return false;
}

// A month or weekday name at pos, optionally followed by a full stop; advances pos.
template <std::size_t N>
bool readName(const Text& text, std::size_t& pos, const std::array<Name, N>& names, int& value) {
    std::size_t length = 0;
    const std::uint64_t key = text.word(pos, length);
    if (key == 0 || !findName(names, key, value)) return false;
    pos += length;
    if (text.at(pos, '.')) ++pos;
    return true;
}

// ---------------------------------------------------------------------------
// Grammar. Every reader takes a start position and, on success, moves it past what it read.

struct Clock {
    int hour = 12;
    int minute = 0;
    int second = 0;
    bool hasOffset = false;
    int offsetSeconds = 0;  // east of UTC
};

struct Found {
    std::size_t end = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    Clock clock;
};

// "st", "nd", "rd" or "th" after a day number (any of them: recognised text mixes them up).
void skipOrdinal(const Text& text, std::size_t& pos) {
    const unsigned char a = toLower(text.byte(pos));
    const unsigned char b = toLower(text.byte(pos + 1));
    const bool suffix = (a == 's' && b == 't') || (a == 'n' && b == 'd') || (a == 'r' && b == 'd') ||
                        (a == 't' && b == 'h');
    if (suffix && !text.wordCharAt(pos + 2)) pos += 2;
}

// "am", "pm", "a.m." or "p.m."; returns 0 for none, 1 for am, 2 for pm.
int readMeridiem(const Text& text, std::size_t& pos) {
    const unsigned char first = toLower(text.byte(pos));
    if (first != 'a' && first != 'p') return 0;
    const int kind = first == 'a' ? 1 : 2;
    if (toLower(text.byte(pos + 1)) == 'm' && !text.wordCharAt(pos + 2)) {
        pos += 2;
        return kind;
    }
    if (text.at(pos + 1, '.') && toLower(text.byte(pos + 2)) == 'm' && text.at(pos + 3, '.')) {
        pos += 4;
        return kind;
    }
    return 0;
}

// "Z", "+01:00" or "-0530".
bool readOffset(const Text& text, std::size_t& pos, int& offsetSeconds) {
    const unsigned char sign = text.byte(pos);
    if (sign == 'Z' || sign == 'z') {
        if (text.wordCharAt(pos + 1)) return false;
        offsetSeconds = 0;
        ++pos;
        return true;
    }
    if (sign != '+' && sign != '-') return false;
    std::size_t p = pos + 1;
    int hours = 0;
    int minutes = 0;
    if (text.digitAt(p) && text.digitAt(p + 1) && text.at(p + 2, ':')) {
        hours = (text.byte(p) - '0') * 10 + (text.byte(p + 1) - '0');
        p += 3;
        if (!text.number(p, 2, 2, minutes)) return false;
    } else if (!text.number(p, 4, 4, hours)) {
        return false;
    } else {
        minutes = hours % 100;
        hours /= 100;
    }
    if (hours > 14 || minutes > 59) return false;
    offsetSeconds = (hours * 3600 + minutes * 60) * (sign == '-' ? -1 : 1);
    pos = p;
    return true;
}

// A time of day: "14:30", "14:30:05", "14:30:05.250", "2:30 PM", "2 pm".
// strict: the ISO form after "T" (two-digit hour, no meridiem). An offset ("+01:00", also
// after a space as in "10:00:00 +0000") is read only after "T" or after seconds: elsewhere
// "09:00-10:00" is a time range far more often than a time with an offset.
bool readClock(const Text& text, std::size_t& pos, bool strict, Clock& clock) {
    std::size_t p = pos;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool hasMinutes = false;
    bool hasSeconds = false;
    if (!text.number(p, strict ? 2 : 1, 2, hour)) return false;
    if (text.at(p, ':')) {
        std::size_t q = p + 1;
        if (!text.number(q, 2, 2, minute)) return false;
        p = q;
        hasMinutes = true;
        if (text.at(p, ':')) {
            q = p + 1;
            if (text.number(q, 2, 2, second)) {
                p = q;
                hasSeconds = true;
                if ((text.at(p, '.') || text.at(p, ',')) && text.digitAt(p + 1)) {
                    ++p;
                    while (text.digitAt(p)) ++p;  // below our one-second precision
                }
            }
        }
    }
    if (minute > 59 || second > 59) return false;

    int meridiem = 0;
    if (!strict) {
        std::size_t q = text.skipSpaces(p);
        meridiem = readMeridiem(text, q);
        if (meridiem != 0) p = q;
    }
    if (meridiem != 0) {
        if (hour < 1 || hour > 12) return false;
        hour = hour % 12 + (meridiem == 2 ? 12 : 0);
    } else {
        if (!hasMinutes || hour > 23) return false;
    }

    Clock result{hour, minute, second, false, 0};
    if (meridiem == 0 && (strict || hasSeconds)) {
        std::size_t q = text.at(p, ' ') ? p + 1 : p;
        if (readOffset(text, q, result.offsetSeconds) && !text.at(q, ':')) {
            result.hasOffset = true;
            p = q;
        }
    }
    if (text.wordCharAt(p)) return false;
    clock = result;
    pos = p;
    return true;
}

// A time after a date: [","] spaces ["at" spaces] clock.
bool readTrailingClock(const Text& text, std::size_t& pos, Clock& clock) {
    std::size_t p = pos;
    if (text.at(p, ',')) ++p;
    const std::size_t afterSpaces = text.skipSpaces(p);
    if (afterSpaces == p) return false;
    p = afterSpaces;
    if (text.keyword(p, "at")) {
        const std::size_t q = text.skipSpaces(p + 2);
        if (q == p + 2) return false;
        p = q;
    }
    if (!readClock(text, p, false, clock)) return false;
    pos = p;
    return true;
}

// The end of a date at pos, then the longest time that follows it, if any.
bool finishDate(const Text& text, std::size_t pos, Found& found, bool iso) {
    if (!isValidDate(found.year, found.month, found.day)) return false;
    std::size_t p = pos;
    Clock clock;
    if (iso && (text.at(p, 'T') || text.at(p, 't'))) {
        std::size_t q = p + 1;
        if (readClock(text, q, true, clock)) {
            found.clock = clock;
            found.end = q;
            return true;
        }
    }
    if (readTrailingClock(text, p, clock)) {
        found.clock = clock;
        found.end = p;
        return true;
    }
    if (text.wordCharAt(pos)) return false;
    found.clock = Clock{};
    found.end = pos;
    return true;
}

// "2020-03-12" or "2020/03/12".
bool readIsoDate(const Text& text, std::size_t pos, Found& found) {
    std::size_t p = pos;
    if (!text.number(p, 4, 4, found.year)) return false;
    const unsigned char separator = text.byte(p);
    if (separator != '-' && separator != '/') return false;
    ++p;
    if (!text.number(p, 1, 2, found.month)) return false;
    if (text.byte(p) != separator) return false;
    ++p;
    if (!text.number(p, 1, 2, found.day)) return false;
    return finishDate(text, p, found, true);
}

// "3/12/2020" or "3/12/20", month first.
bool readUsDate(const Text& text, std::size_t pos, Found& found) {
    std::size_t p = pos;
    if (!text.number(p, 1, 2, found.month) || !text.at(p, '/')) return false;
    ++p;
    if (!text.number(p, 1, 2, found.day) || !text.at(p, '/')) return false;
    ++p;
    const std::size_t yearStart = p;
    if (!text.number(p, 2, 4, found.year)) return false;
    if (p - yearStart == 3) return false;
    if (p - yearStart == 2) found.year += found.year <= 68 ? 2000 : 1900;  // as strptime's %y
    return finishDate(text, p, found, false);
}

// The year after a month name or a day: [","] spaces YYYY, or "," YYYY.
bool readYearAfter(const Text& text, std::size_t& pos, int& year) {
    std::size_t p = pos;
    const bool comma = text.at(p, ',');
    if (comma) ++p;
    const std::size_t q = text.skipSpaces(p);
    if (q == p && !comma) return false;
    p = q;
    if (!text.number(p, 4, 4, year)) return false;
    pos = p;
    return true;
}

// "12 March 2020", "12th of March, 2020", "12 Mar. 2020", "12-Mar-2020".
bool readDayMonthDate(const Text& text, std::size_t pos, Found& found) {
    std::size_t p = pos;
    if (!text.number(p, 1, 2, found.day)) return false;
    if (text.at(p, '-')) {
        ++p;
        if (!readName(text, p, kMonthNames, found.month) || !text.at(p, '-')) return false;
        ++p;
        if (!text.number(p, 4, 4, found.year)) return false;
        return finishDate(text, p, found, false);
    }
    skipOrdinal(text, p);
    std::size_t q = text.skipSpaces(p);
    if (q == p) return false;
    p = q;
    if (text.keyword(p, "of")) {
        q = text.skipSpaces(p + 2);
        if (q == p + 2) return false;
        p = q;
    }
    if (!readName(text, p, kMonthNames, found.month)) return false;
    if (!readYearAfter(text, p, found.year)) return false;
    return finishDate(text, p, found, false);
}

// "March 12, 2020", "Mar 12th 2020", "Sept. 3,2020".
bool readMonthDayDate(const Text& text, std::size_t pos, Found& found) {
    std::size_t p = pos;
    if (!readName(text, p, kMonthNames, found.month)) return false;
    std::size_t q = text.skipSpaces(p);
    if (q == p) return false;
    p = q;
    if (!text.number(p, 1, 2, found.day)) return false;
    skipOrdinal(text, p);
    if (!readYearAfter(text, p, found.year)) return false;
    return finishDate(text, p, found, false);
}

// The longest date that starts with a digit at pos.
bool readNumericStart(const Text& text, std::size_t pos, Found& best) {
    bool any = false;
    Found candidate;
    for (auto reader : {readIsoDate, readUsDate, readDayMonthDate}) {
        if (reader(text, pos, candidate) && (!any || candidate.end > best.end)) {
            best = candidate;
            any = true;
        }
    }
    return any;
}

bool readDateAt(const Text& text, std::size_t pos, Found& found) {
    if (text.digitAt(pos)) return readNumericStart(text, pos, found);

    std::size_t length = 0;
    const std::uint64_t key = text.word(pos, length);
    int value = 0;
    if (key == 0) return false;
    if (findName(kMonthNames, key, value)) return readMonthDayDate(text, pos, found);

    // A weekday before a date belongs to the match when it names the date's weekday;
    // otherwise the date is matched on its own, further on.
    int weekday = 0;
    if (!findName(kWeekdayNames, key, weekday)) return false;
    std::size_t p = pos + length;
    if (text.at(p, '.')) ++p;
    if (text.at(p, ',')) ++p;
    const std::size_t q = text.skipSpaces(p);
    if (q == p) return false;
    Found date;
    const bool read = text.digitAt(q) ? readNumericStart(text, q, date) : readMonthDayDate(text, q, date);
    if (!read || weekdayOf(daysFromCivil(date.year, date.month, date.day)) != weekday) return false;
    found = date;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------

struct DateDetector::Impl {
    std::unique_ptr<icu::TimeZone> zone;
    const icu::BasicTimeZone* basicZone = nullptr;
    bool known = false;
    // ICU time zones build caches lazily inside their const methods, and shared use from
    // several threads has not always been safe; a lock costs nothing next to the rare
    // lookups (one per date found).
    mutable std::mutex zoneMutex;

    // Seconds east of UTC in effect at the given local wall time. A wall time that a
    // daylight-saving change skips is read with the offset from before the change (02:30
    // becomes 03:30 summer time); one that occurs twice is read as the later occurrence
    // (standard time). This is what a lenient calendar does.
    std::int64_t offsetAtLocal(std::int64_t localSeconds) const {
        const UDate localMillis = static_cast<UDate>(localSeconds) * 1000.0;
        std::int32_t raw = 0;
        std::int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        std::lock_guard lock(zoneMutex);
        if (basicZone != nullptr) {
            basicZone->getOffsetFromLocal(localMillis, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_LATTER,
                                          raw, dst, status);
        } else {
            zone->getOffset(localMillis, true, raw, dst, status);
        }
        if (U_FAILURE(status)) return 0;
        return (static_cast<std::int64_t>(raw) + dst) / 1000;
    }

    // Seconds east of UTC in effect at the given instant.
    std::int64_t offsetAt(std::int64_t utcSeconds) const {
        std::int32_t raw = 0;
        std::int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        std::lock_guard lock(zoneMutex);
        zone->getOffset(static_cast<UDate>(utcSeconds) * 1000.0, false, raw, dst, status);
        if (U_FAILURE(status)) return 0;
        return (static_cast<std::int64_t>(raw) + dst) / 1000;
    }
};

DateDetector::DateDetector(std::string_view timeZone) : impl_(std::make_unique<Impl>()) {
    if (timeZone.size() > 256) {
        // No zone has a name this long; keep the conversion below within its int32 size.
    } else if (timeZone.empty()) {
        // Read the host's zone now rather than ICU's process-wide default, which is fixed
        // at its first use.
        impl_->zone.reset(icu::TimeZone::detectHostTimeZone());
        impl_->known = impl_->zone != nullptr;
    } else {
        const auto id = icu::UnicodeString::fromUTF8(
            icu::StringPiece(timeZone.data(), static_cast<std::int32_t>(timeZone.size())));
        impl_->zone.reset(icu::TimeZone::createTimeZone(id));
        icu::UnicodeString resolved;
        if (impl_->zone) impl_->zone->getID(resolved);
        impl_->known = impl_->zone != nullptr && resolved != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
    }
    if (!impl_->zone) impl_->zone.reset(icu::TimeZone::getGMT()->clone());
    impl_->basicZone = dynamic_cast<const icu::BasicTimeZone*>(impl_->zone.get());
}

DateDetector::~DateDetector() = default;

std::shared_ptr<const DateDetector> DateDetector::create(std::string_view timeZone) {
    auto detector = std::make_shared<DateDetector>(timeZone);
    if (!detector->impl_->known) return nullptr;
    return detector;
}

std::chrono::sys_days DateDetector::localDay(Instant instant) const {
    const std::int64_t utc = instant.time_since_epoch().count();
    const std::chrono::seconds local{utc + impl_->offsetAt(utc)};
    return std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds{local});
}

std::vector<DateMatch> DateDetector::matches(std::string_view utf8) const {
    std::vector<DateMatch> result;
    // Every date we read has a year in digits.
    if (std::none_of(utf8.begin(), utf8.end(), [](char c) { return isDigit(static_cast<unsigned char>(c)); }))
        return result;

    const Text text(utf8);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char c = text.byte(pos);
        if (!isAsciiAlnum(c)) {
            ++pos;
            continue;
        }
        Found found;
        if ((isDigit(c) || mayStartName(c)) && !text.wordCharBefore(pos) && readDateAt(text, pos, found)) {
            std::int64_t seconds =
                daysFromCivil(found.year, found.month, found.day) * 86400 +
                found.clock.hour * 3600 + found.clock.minute * 60 + found.clock.second;
            seconds -= found.clock.hasOffset ? found.clock.offsetSeconds : impl_->offsetAtLocal(seconds);
            result.push_back(DateMatch{pos, found.end, Instant{std::chrono::seconds{seconds}}});
            pos = found.end;
            continue;
        }
        // No date starts inside this word either.
        while (pos < text.size() && isAsciiAlnum(text.byte(pos))) ++pos;
    }
    return result;
}

}  // namespace glimmora::text
