#include "platform/defaults/XdgDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace glimmora::defaults {

namespace fs = std::filesystem;

fs::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
    // getpwuid_r: the plain call's static buffer is not safe while other threads use it.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir) {
        return fs::path(result->pw_dir);
    }
    return fs::path("/");
}

fs::path configHome() {
    // Relative values are invalid and are to be ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') return fs::path(config);
    return homeDirectory() / ".config";
}

fs::path glimmoraConfigDirectory() { return configHome() / "glimmora"; }

fs::path defaultsFilePath() { return glimmoraConfigDirectory() / "defaults.json"; }

}  // namespace glimmora::defaults
