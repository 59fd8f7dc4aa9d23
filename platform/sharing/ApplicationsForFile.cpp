/*
 * Finds the desktop applications that can open a file and wraps each one as a sharing service that
 * builds its own command line. The file's extension gives a MIME type, a scan of the applications
 * folders gives the installed entries, and the mimeapps lists then decide which ids belong to that
 * type and in what order. Nothing is cached: each lookup scans the folders again, so results
 * follow changes on disk. Precedence comes from position throughout, so the path lists must stay
 * ordered with the most important directory first.
 */
#include "platform/sharing/ApplicationsForFile.h"

#include "platform/files/XdgDirectories.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

namespace glimmora::sharing {
namespace {

namespace fs = std::filesystem;

// Empty pieces are dropped, so "a::b" and "a:b:" both give a and b. When no separator is left, at
// is npos and substr takes the whole rest as the last piece.
std::vector<std::string> splitOn(std::string_view text, char separator) {
    std::vector<std::string> parts;
    while (true) {
        const auto at = text.find(separator);
        const std::string_view part = text.substr(0, at);
        if (!part.empty()) parts.emplace_back(part);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

// An unset variable and an empty one both come back as an empty string, so callers can't tell them
// apart.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string{} : std::string(value);
}

// A base directory variable; relative entries are ignored, as the base-directory rules ask.
std::vector<fs::path> directoryList(const char* name, std::string_view fallback) {
    std::string value = environment(name);
    // The fallback replaces an unset or empty variable only. It goes through the same splitting
    // and absolute-path test as a real value.
    if (value.empty()) value = fallback;
    std::vector<fs::path> dirs;
    for (const std::string& part : splitOn(value, ':'))
        if (fs::path(part).is_absolute()) dirs.emplace_back(part);
    return dirs;
}

std::string lowercase(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The flags are tested first because they are cheap; TryExec and Exec are looked at only for
// entries that are meant to be shown.
bool isLaunchable(const DesktopEntry& entry, const XdgLocations& locations) {
    if (entry.hidden || entry.noDisplay || entry.terminal || entry.type != "Application" || entry.name.empty())
        return false;
    std::string desktops;
    // shownOnDesktops takes the names as one ':' separated string, so the list is joined again.
    // GNOME and Unity become "GNOME:Unity:", and the trailing colon adds no name there.
    for (const std::string& d : locations.currentDesktops) desktops += d + ":";
    if (!shownOnDesktops(entry, desktops)) return false;
    if (!entry.tryExec.empty() && !findExecutable(entry.tryExec)) return false;
    // A trial expansion with a placeholder path: whether Exec can be expanded depends on its
    // syntax and field codes, not on which file is named. The arguments themselves are thrown
    // away.
    return execArguments(entry, "/probe").has_value();
}

// Every desktop entry under the applications folders. An id found in a more important data
// directory hides the same id further down, also when that entry is Hidden (the way a user
// removes a system application).
struct Installed {
    std::map<std::string, DesktopEntry> byId;
    std::vector<std::string> order;  // data directory precedence, then by id
};

// The user's directory comes first because scanInstalled keeps the first entry it loads for an id.
std::vector<fs::path> applicationDirs(const XdgLocations& locations) {
    std::vector<fs::path> dirs{locations.dataHome / "applications"};
    for (const fs::path& d : locations.dataDirs) dirs.push_back(d / "applications");
    return dirs;
}

Installed scanInstalled(const XdgLocations& locations) {
    Installed installed;
    for (const fs::path& dir : applicationDirs(locations)) {
        std::error_code ec;
        std::vector<std::pair<std::string, fs::path>> found;
        // The error_code overloads keep a missing or unreadable folder from throwing. An error
        // while walking ends the scan of that folder, and what was found up to then is still used.
        for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (it->path().extension() != ".desktop" || !it->is_regular_file(ec)) continue;
            // Subfolders become part of the id: kde/viewer.desktop below dir gets the id
            // "kde-viewer.desktop".
            std::string id = it->path().lexically_relative(dir).generic_string();
            std::replace(id.begin(), id.end(), '/', '-');
            found.emplace_back(std::move(id), it->path());
        }
        // Directory iteration has no defined order, so sorting makes the result repeatable. It
        // also settles the case where a/b.desktop and a-b.desktop map to the same id: the smaller
        // path is tried first.
        std::sort(found.begin(), found.end());
        for (const auto& [id, path] : found) {
            if (installed.byId.contains(id)) continue;
            auto entry = loadDesktopEntry(path, locations.locale);
            // An entry that can't be loaded isn't recorded, so it doesn't hide the same id in a
            // less important directory. A Hidden entry does load and is recorded, which is what
            // lets it mask the others.
            if (!entry) continue;
            installed.byId.emplace(id, std::move(*entry));
            installed.order.push_back(id);
        }
    }
    return installed;
}

// The groups of a mimeapps.list or defaults.list that name applications for a type.
struct MimeAppsList {
    // In all three maps the key is the MIME type and the value holds desktop-file ids in the order
    // written.
    std::map<std::string, std::vector<std::string>> defaults;
    std::map<std::string, std::vector<std::string>> added;
    std::map<std::string, std::vector<std::string>> removed;
};

std::optional<MimeAppsList> readMimeAppsList(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    MimeAppsList list;
    std::map<std::string, std::vector<std::string>>* group = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        if (line.front() == '[') {
            // An unrecognised group sets the pointer to null, so its keys are skipped until the
            // next known heading.
            group = line == "[Default Applications]"  ? &list.defaults
                    : line == "[Added Associations]"  ? &list.added
                    : line == "[Removed Associations]" ? &list.removed
                                                       : nullptr;
            continue;
        }
        const auto eq = line.find('=');
        if (group == nullptr || eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        // For a blank key find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole key
        // is erased.
        key.erase(key.find_last_not_of(" \t") + 1);
        std::string value = line.substr(eq + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        // A repeated key or group adds to the ids already read instead of replacing them.
        auto& ids = (*group)[key];
        for (std::string& id : splitOn(value, ';')) ids.push_back(std::move(id));
    }
    return list;
}

// Most important first.
std::vector<fs::path> mimeAppsListPaths(const XdgLocations& locations) {
    std::vector<fs::path> paths;
    const auto addDir = [&](const fs::path& dir, bool withDefaultsList) {
        for (const std::string& desktop : locations.currentDesktops) paths.push_back(dir / (lowercase(desktop) + "-mimeapps.list"));
        paths.push_back(dir / "mimeapps.list");
        if (withDefaultsList) paths.push_back(dir / "defaults.list");
    };
    addDir(locations.configHome, false);
    for (const fs::path& d : locations.configDirs) addDir(d, false);
    addDir(locations.dataHome / "applications", true);
    for (const fs::path& d : locations.dataDirs) addDir(d / "applications", true);
    return paths;
}

// Collects candidates in one pass over the lists and a second over the installed entries, then
// filters and removes duplicates. Say a list names a as default and adds b, while the entries a, b
// and c all claim the type: the result is a, b, c. If that list also removes c, the result is a,
// b.
std::vector<std::string> associatedIds(std::string_view mimeType, const XdgLocations& locations,
                                       const Installed& installed) {
    const std::string type(mimeType);
    const auto launchable = [&](const std::string& id) {
        const auto it = installed.byId.find(id);
        return it != installed.byId.end() && isLaunchable(it->second, locations);
    };
    std::optional<std::string> defaultId;
    std::vector<std::string> associated;
    std::set<std::string> removed;
    for (const fs::path& path : mimeAppsListPaths(locations)) {
        const auto list = readMimeAppsList(path);
        if (!list) continue;
        // An addition stands unless a more important file removed it; a removal holds for
        // this file's defaults and every less important file.
        if (const auto it = list->added.find(type); it != list->added.end())
            for (const std::string& id : it->second)
                if (!removed.contains(id)) associated.push_back(id);
        if (const auto it = list->removed.find(type); it != list->removed.end())
            removed.insert(it->second.begin(), it->second.end());
        // The first launchable default wins and later files can't replace it. A default that is
        // not installed or can't be launched is passed over, so the search goes on with the next
        // id or file.
        if (!defaultId) {
            if (const auto it = list->defaults.find(type); it != list->defaults.end()) {
                for (const std::string& id : it->second) {
                    if (!removed.contains(id) && launchable(id)) {
                        defaultId = id;
                        break;
                    }
                }
            }
        }
    }
    // Entries that claim the type in their own MimeType come after all additions from the lists.
    // By now removed holds the removals of every file, so one in any list suppresses the claim.
    for (const std::string& id : installed.order) {
        const DesktopEntry& entry = installed.byId.at(id);
        if (!removed.contains(id) && std::find(entry.mimeTypes.begin(), entry.mimeTypes.end(), type) != entry.mimeTypes.end())
            associated.push_back(id);
    }
    std::vector<std::string> ids;
    // The default goes in first, so the duplicate check below skips it when it turns up again
    // among the associated ids.
    if (defaultId) ids.push_back(*defaultId);
    for (const std::string& id : associated)
        if (launchable(id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    return ids;
}

SharingService serviceFor(std::string id, DesktopEntry entry) {
    SharingService service;
    service.id = std::move(id);
    service.title = entry.name;
    service.iconName = entry.icon;
    // The entry is moved into the closure only after title and icon have been copied from it. The
    // service then owns all it needs and doesn't depend on the scan. Arguments come back empty if
    // the Exec line can't be expanded.
    service.arguments = [entry = std::move(entry)](const fs::path& file) {
        return execArguments(entry, file).value_or(std::vector<std::string>{});
    };
    return service;
}

}  // namespace

XdgLocations XdgLocations::fromEnvironment() {
    XdgLocations locations;
    // Without a home folder the per-user folders are left empty and so looked in nowhere.
    locations.dataHome = files::dataHome().value_or(fs::path());
    locations.dataDirs = directoryList("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/");
    locations.configHome = files::configHome().value_or(fs::path());
    locations.configDirs = directoryList("XDG_CONFIG_DIRS", "/etc/xdg");
    // With no desktop names, no desktop-specific lists are read and entries with an OnlyShowIn
    // list are not shown.
    locations.currentDesktops = splitOn(environment("XDG_CURRENT_DESKTOP"), ':');
    locations.locale = messagesLocaleFromEnvironment();
    return locations;
}

// Judges by name only and doesn't open the file. A file called just ".png" has no extension in
// std::filesystem terms and so gets no type.
std::string mimeTypeForFile(const fs::path& file) {
    const std::string extension = lowercase(file.extension().string());
    if (extension == ".png") return "image/png";
    if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
    if (extension == ".gif") return "image/gif";
    if (extension == ".pdf") return "application/pdf";
    return {};
}

std::vector<std::string> applicationIdsForMimeType(std::string_view mimeType, const XdgLocations& locations) {
    if (mimeType.empty()) return {};
    return associatedIds(mimeType, locations, scanInstalled(locations));
}

std::optional<DesktopEntry> findApplication(std::string_view id, const XdgLocations& locations) {
    Installed installed = scanInstalled(locations);
    const auto it = installed.byId.find(std::string(id));
    // The entry that won in scanInstalled is final: if it is hidden or can't be launched, no copy
    // from a less important directory is tried.
    if (it == installed.byId.end() || !isLaunchable(it->second, locations)) return std::nullopt;
    return std::move(it->second);
}

SharingServices applicationsForFile(const fs::path& file, const XdgLocations& locations) {
    const std::string type = mimeTypeForFile(file);
    if (type.empty()) return {};
    Installed installed = scanInstalled(locations);
    SharingServices services;
    for (const std::string& id : associatedIds(type, locations, installed))
        services.push_back(serviceFor(id, std::move(installed.byId.at(id))));
    return services;
}

std::optional<SharingService> emailService() {
    const auto program = findExecutable("xdg-email");
    if (!program) return std::nullopt;
    SharingService service;
    service.id = "email";
    service.title = "Email";
    service.iconName = "mail-message-new";
    // The path found now is stored in the closure, so later calls don't search PATH again. The
    // file is one separate argument, with no quoting added for spaces.
    service.arguments = [program = program->string()](const fs::path& file) {
        return std::vector<std::string>{program, "--attach", file.string()};
    };
    return service;
}

std::optional<fs::path> findExecutable(std::string_view program) {
    if (program.empty()) return std::nullopt;
    const auto executable = [](const fs::path& p) {
        std::error_code ec;
        // The regular-file test is needed because access with X_OK also succeeds for directories
        // that may be searched.
        return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
    };
    if (program.find('/') != std::string_view::npos) {
        const fs::path p(program);
        return executable(p) ? std::optional<fs::path>(p) : std::nullopt;
    }
    // Empty PATH elements are dropped by splitOn and so don't stand for the current directory. The
    // first match in PATH order wins.
    for (const std::string& dir : splitOn(environment("PATH"), ':')) {
        const fs::path candidate = fs::path(dir) / program;
        if (executable(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace glimmora::sharing
