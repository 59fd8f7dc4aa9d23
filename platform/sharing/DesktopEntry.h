#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmora::sharing {

// The [Desktop Entry] group of a .desktop file, with its string values unescaped and Name
// chosen for the messages locale it was parsed for.
struct DesktopEntry {
    std::filesystem::path path;  // where it was read from; %k in Exec
    std::string type;
    std::string name;
    std::string icon;
    std::string exec;  // unescaped value; exec arguments come from execArguments()
    std::string tryExec;
    std::vector<std::string> mimeTypes;
    std::vector<std::string> onlyShowIn;
    std::vector<std::string> notShowIn;
    bool noDisplay = false;
    bool hidden = false;
    bool terminal = false;
};

// Parses the text of a desktop entry file. Empty when it has no [Desktop Entry] group.
// locale is a messages locale in the form lang_COUNTRY.ENCODING@MODIFIER (each part but
// lang optional); Name[...] is matched to it, falling back to Name.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, const std::filesystem::path& path,
                                              std::string_view locale);
// Reads and parses a file; empty when it cannot be read or has no [Desktop Entry] group.
std::optional<DesktopEntry> loadDesktopEntry(const std::filesystem::path& path, std::string_view locale);

// The first non-empty of LC_ALL, LC_MESSAGES and LANG; empty when none is set.
std::string messagesLocaleFromEnvironment();
// The keys tried for a localized value, most specific first: for "sr_YU@Latn",
// "sr_YU@Latn", "sr_YU", "sr@Latn", "sr". "C" and "POSIX" have none.
std::vector<std::string> localeMatchKeys(std::string_view locale);

// Splits an Exec value into words by the desktop-entry quoting rules (double quotes, inside
// which \" \` \$ \\ stand for the character). Empty when the value is malformed: an open
// quote, an unknown escape inside quotes, or no words at all.
std::optional<std::vector<std::string>> splitExec(std::string_view exec);

// The argument vector that opens file with entry: %f %F the path, %u %U its file URL (one
// file, so one argument), %i "--icon" and Icon as two arguments, %c the name, %k the
// entry's path, %% a percent sign; deprecated codes are dropped. A command without a file
// code gets the path as a last argument. Empty when Exec is malformed, uses an unknown
// field code, or puts a file code inside quotes (the program would see the file name as
// part of a larger quoted word, which is how a file name ends up in a shell command).
std::optional<std::vector<std::string>> execArguments(const DesktopEntry& entry, const std::filesystem::path& file);

// Whether entry may be shown on the given desktops (the XDG_CURRENT_DESKTOP list, ':'
// separated; empty when unknown) by its OnlyShowIn and NotShowIn keys.
bool shownOnDesktops(const DesktopEntry& entry, std::string_view currentDesktops);

// "file://" and the path, percent-encoded except for unreserved characters and '/'.
std::string fileURL(const std::filesystem::path& file);

}  // namespace glimmora::sharing
