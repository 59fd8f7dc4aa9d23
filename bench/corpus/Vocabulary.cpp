/*
 * Produces the random text that fills synthetic screenshots, from single words to dates and
 * prices. Vocabulary::load comes first: it fills the word list from a dictionary file or the
 * built-in words, and word() draws from that list without checking that it holds anything. Titles,
 * sentences and identifiers are built on word(), while labels, names and statuses come from fixed
 * arrays through pickOf. The drawing methods are const and the passed Rng carries the state, so
 * adding or removing one draw shifts the text that follows.
 */
#include "bench/corpus/Vocabulary.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string_view>

namespace glimmora::corpus {
namespace {

constexpr std::array<std::string_view, 48> kFallbackWords{
    "about", "account", "after", "again", "answer", "before", "better", "between", "bright",
    "change", "close", "common", "country", "during", "early", "every", "family", "follow",
    "garden", "great", "group", "house", "important", "large", "letter", "little", "market",
    "number", "often", "order", "paper", "people", "place", "point", "question", "river",
    "school", "second", "simple", "small", "story", "system", "together", "under", "water",
    "where", "window", "world"};

// The size in the type must match the number of entries. A size too large still compiles but
// leaves empty views at the end, which pickOf could then return as blank labels. The same holds
// for the other arrays here.
constexpr std::array<std::string_view, 84> kUiLabels{
    "Settings", "Preferences", "Open Recent", "Export as PDF", "Share", "Downloads", "Documents",
    "Desktop", "Recent Files", "Favorites", "New Folder", "Sign In", "Log Out", "Save Changes",
    "Cancel", "Continue", "Upload", "Delete", "Rename", "Duplicate", "Show in Folder",
    "Copy Link", "Notifications", "Privacy", "Account", "Billing", "Dashboard", "Projects",
    "Team Members", "Invite People", "Search", "Filter", "Sort by Date", "View Options",
    "Help Center", "Release Notes", "Check for Updates", "Keyboard Shortcuts", "Storage",
    "Backup Now", "Sync Status", "Inbox", "Drafts", "Archive", "Calendar", "Reminders", "Tasks",
    "Overview", "Analytics", "Reports", "Invoices", "Customers", "Orders", "Products",
    "Messages", "Profile", "Security", "Appearance", "General", "Advanced", "Network",
    "Bluetooth", "Display", "Sound", "Battery", "Software Update", "Add Account", "Edit Profile",
    "Mark as Read", "Move to Trash", "Empty Trash", "Print", "Import Photos", "Start Recording",
    "Pause", "Resume", "Send Feedback", "Learn More", "Get Started", "Try Again", "Open",
    "Save", "Done", "Apply"};

constexpr std::array<std::string_view, 20> kAppNames{
    "Notes", "Mail", "Calendar", "Files", "Photos", "Terminal", "Music", "Reminders", "Maps",
    "Contacts", "Glimmora", "Vantelle", "Studio", "Planner", "Ledger", "Atlas", "Canvas",
    "Journal", "Weather", "Console"};

constexpr std::array<std::string_view, 12> kSections{
    "FAVORITES", "LOCATIONS", "RECENT", "SHARED", "TAGS", "LIBRARY", "PROJECTS", "DEVICES",
    "ACCOUNTS", "FOLDERS", "PINNED", "TEAMS"};

constexpr std::array<std::string_view, 12> kStatuses{
    "Active", "Pending", "Done", "Failed", "Archived", "Draft", "Shipped", "Paid", "Overdue",
    "Review", "Blocked", "Open"};

constexpr std::array<std::string_view, 24> kFirstNames{
    "Maria", "James", "Aiko", "Daniel", "Sofia", "Oliver", "Amara", "Lucas", "Hannah", "Ravi",
    "Elena", "Thomas", "Grace", "Mateo", "Nora", "Samuel", "Leila", "Victor", "Chloe", "Henry",
    "Ingrid", "Omar", "Priya", "Jonas"};

constexpr std::array<std::string_view, 24> kLastNames{
    "Lopez", "Carter", "Tanaka", "Fischer", "Rossi", "Bennett", "Okafor", "Moreau", "Schmidt",
    "Patel", "Novak", "Walsh", "Kim", "Silva", "Larsen", "Hughes", "Haddad", "Dubois",
    "Murphy", "Brooks", "Berg", "Khan", "Iyer", "Weber"};

constexpr std::array<std::string_view, 12> kMonths{
    "January", "February", "March", "April", "May", "June", "July", "August", "September",
    "October", "November", "December"};

// Must begin with Sunday, because date() indexes it with c_encoding(), which gives 0 for Sunday
// and 6 for Saturday.
constexpr std::array<std::string_view, 7> kWeekdays{
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

template <std::size_t N>
std::string pickOf(Rng& rng, const std::array<std::string_view, N>& items) {
    return std::string(items[static_cast<std::size_t>(rng.between(0, static_cast<int>(N) - 1))]);
}

std::string capitalise(std::string word) {
    // toupper is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast to unsigned char first. An empty word passes through unchanged.
    if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

// Puts a comma wherever the count of digits still to come is a multiple of three. For 25000, n is
// 5 and the test holds at i = 2, giving 25,000; the i > 0 check keeps 100000 from starting with a
// comma. Expects a value of zero or more, as a minus sign would be counted as a digit.
std::string withThousands(long value) {
    std::string digits = std::to_string(value);
    std::string out;
    const auto n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The width is a minimum: 7 becomes 07, while a longer number keeps all its digits.
std::string twoDigits(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

}  // namespace

// A dictionary that can't be opened is not an error: the first getline fails, the loop is skipped
// and the built-in words are used. Repeated lines are kept, so a word listed twice fills two
// places in the list.
Vocabulary Vocabulary::load(const std::filesystem::path& dictionary) {
    Vocabulary vocabulary;
    std::ifstream in(dictionary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 2 || line.size() > 12) continue;
        bool plain = true;
        // Only lines made wholly of a to z count, which drops names with capitals, words with
        // apostrophes and accented letters. A trailing carriage return also fails the test, so a
        // file with Windows line endings read where they aren't translated yields no words.
        for (char c : line) plain = plain && c >= 'a' && c <= 'z';
        if (plain) vocabulary.words_.push_back(line);
    }
    // Keeps the list from ever being empty after loading, which word() relies on.
    if (vocabulary.words_.empty()) {
        for (auto w : kFallbackWords) vocabulary.words_.emplace_back(w);
    }
    return vocabulary;
}

std::string Vocabulary::word(Rng& rng) const {
    // The shorter of two draws: screens show more short, common words than a dictionary does.
    const std::string& a = rng.pick(std::span<const std::string>(words_));
    // Four times in ten the first draw stands whatever its length, so long words still turn up.
    // Otherwise a second draw competes, and a tie keeps the first.
    if (rng.chance(0.4)) return a;
    const std::string& b = rng.pick(std::span<const std::string>(words_));
    return a.size() <= b.size() ? a : b;
}

std::string Vocabulary::capitalised(Rng& rng) const { return capitalise(word(rng)); }

std::string Vocabulary::title(Rng& rng, int minWords, int maxWords) const {
    const int count = rng.between(minWords, maxWords);
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        out += capitalised(rng);
    }
    return out;
}

std::string Vocabulary::sentence(Rng& rng, int minWords, int maxWords) const {
    const int count = rng.between(minWords, maxWords);
    std::string out;
    for (int i = 0; i < count; ++i) {
        // The comma is ruled out before the last word, so a sentence never ends in a lone word set
        // off by one.
        if (i > 0) out += (rng.chance(0.06) && i + 1 < count) ? ", " : " ";
        // One roll selects the kind of token by bands: below 0.05 a number, up to 0.08 a
        // capitalised word, up to 0.095 a date, otherwise a plain word. The thresholds are
        // cumulative and must stay in rising order. A date can itself contain spaces, so the text
        // may hold more pieces than count.
        const double roll = rng.unit();
        if (i == 0) {
            out += capitalised(rng);
        } else if (roll < 0.05) {
            out += number(rng);
        } else if (roll < 0.08) {
            out += capitalised(rng);
        } else if (roll < 0.095) {
            out += date(rng);
        } else {
            out += word(rng);
        }
    }
    // Works out at 85% full stops, with question marks and colons sharing the rest at 7.5% each.
    out += rng.chance(0.85) ? "." : (rng.chance(0.5) ? "?" : ":");
    return out;
}

std::string Vocabulary::number(Rng& rng) const {
    switch (rng.between(0, 5)) {
    case 0: return std::to_string(rng.between(2, 99));
    case 1: return std::to_string(rng.between(100, 999));
    case 2: return withThousands(rng.between(1000, 99999));
    case 3: return std::to_string(rng.between(1, 99)) + "." + std::to_string(rng.between(0, 9));
    case 4: return std::to_string(rng.between(1, 100)) + "%";
    default: return std::to_string(rng.between(1990, 2026));
    }
}

std::string Vocabulary::date(Rng& rng) const {
    using namespace std::chrono;
    const int y = rng.between(2015, 2026);
    const int m = rng.between(1, 12);
    // Stopping at 28 makes the day valid in every month, February included, so the weekday lookup
    // below gets a real date.
    const int d = rng.between(1, 28);
    const std::string month = std::string(kMonths[static_cast<std::size_t>(m - 1)]);
    const std::string shortMonth = month.substr(0, 3);
    // The weekday is computed from the calendar, so a long date such as Monday, January 1, 2024 is
    // consistent. The std::chrono:: prefixes are needed despite the using directive, because the
    // local names weekday and month hide the library types.
    const auto weekday = std::chrono::weekday(
        sys_days(year_month_day(year(y), std::chrono::month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d)))));
    const std::string dayName = std::string(kWeekdays[weekday.c_encoding()]);
    const std::string ys = std::to_string(y), ms = std::to_string(m), ds = std::to_string(d);
    switch (rng.between(0, 8)) {
    case 0: return ys + "-" + twoDigits(m) + "-" + twoDigits(d);
    case 1: return ms + "/" + ds + "/" + ys;
    case 2: return ds + " " + month + " " + ys;
    case 3: return month + " " + ds + ", " + ys;
    case 4: return shortMonth + " " + ds + ", " + ys;
    case 5: return twoDigits(d) + "." + twoDigits(m) + "." + ys;
    case 6: return dayName + ", " + month + " " + ds + ", " + ys;
    case 7: return ds + " " + shortMonth + " " + ys;
    default: return ys + "/" + twoDigits(m) + "/" + twoDigits(d);
    }
}

std::string Vocabulary::time(Rng& rng) const {
    // The 12-hour form leaves the hour unpadded, as in 9:05 PM, while the 24-hour form below pads
    // it, as in 09:05.
    if (rng.chance(0.5)) return std::to_string(rng.between(1, 12)) + ":" + twoDigits(rng.between(0, 59)) + (rng.chance(0.5) ? " AM" : " PM");
    return twoDigits(rng.between(0, 23)) + ":" + twoDigits(rng.between(0, 59));
}

std::string Vocabulary::fileSize(Rng& rng) const {
    const std::string unit = rng.pick({"KB", "MB", "GB"});
    if (rng.chance(0.5)) return std::to_string(rng.between(1, 999)) + " " + unit;
    return std::to_string(rng.between(1, 99)) + "." + std::to_string(rng.between(0, 9)) + " " + unit;
}

std::string Vocabulary::amount(Rng& rng) const {
    // Whole dollars and cents are drawn separately, so 1250 and 7 give $1,250.07.
    return "$" + withThousands(rng.between(1, 25000)) + "." + twoDigits(rng.between(0, 99));
}

std::string Vocabulary::uiLabel(Rng& rng) const { return pickOf(rng, kUiLabels); }
std::string Vocabulary::appName(Rng& rng) const { return pickOf(rng, kAppNames); }
std::string Vocabulary::sectionHeader(Rng& rng) const { return pickOf(rng, kSections); }
std::string Vocabulary::status(Rng& rng) const { return pickOf(rng, kStatuses); }

std::string Vocabulary::personName(Rng& rng) const {
    return pickOf(rng, kFirstNames) + " " + pickOf(rng, kLastNames);
}

std::string Vocabulary::identifier(Rng& rng) const {
    // Redraws until the word has at most seven letters, so the word list must contain one that
    // short. With two parts the result stays within 15 characters, underscore included.
    std::string first = word(rng);
    while (first.size() > 7) first = word(rng);
    if (rng.chance(0.4)) return first;
    std::string second = word(rng);
    while (second.size() > 7) second = word(rng);
    // Joins the parts in camel case or snake case: paper and river give paperRiver or paper_river.
    return rng.chance(0.5) ? first + capitalise(second) : first + "_" + second;
}

}  // namespace glimmora::corpus
