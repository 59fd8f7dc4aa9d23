/*
 * Resolves the home folder and the XDG base folders from the environment, giving nothing rather
 * than a relative path when no absolute folder is found. The four base-folder functions share one
 * helper, which tries the variable first and then the default under home. The environment is read
 * again on each call, so a changed variable takes effect at the next one.
 */
#include "platform/files/XdgDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace glimmora::files {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absoluteVariable(const char* name) {
    if (const char* value = std::getenv(name); value && *value == '/') return fs::path(value);
    return std::nullopt;
}

std::optional<fs::path> xdgFolder(const char* variable, const char* underHome) {
    if (auto folder = absoluteVariable(variable)) return folder;
    if (auto home = homeDirectory()) return *home / underHome;
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> homeDirectory() {
    if (auto home = absoluteVariable("HOME")) return home;
    // getpwuid_r: the plain call's static buffer is not safe while other threads use it.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, and 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
        result->pw_dir[0] == '/') {
        // pw_dir points into buffer, so the path has to be built before this function returns.
        return fs::path(result->pw_dir);
    }
    return std::nullopt;
}

std::optional<fs::path> configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
std::optional<fs::path> cacheHome() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }
std::optional<fs::path> stateHome() { return xdgFolder("XDG_STATE_HOME", ".local/state"); }
std::optional<fs::path> dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

fs::path glimmoraConfigDirectory() { return configHome().value_or(fs::path("/.config")) / "glimmora"; }

}  // namespace glimmora::files
