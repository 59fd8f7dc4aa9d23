/*
 * Keeps the screenshot settings in a store of their own and works out the folder to use when none
 * was chosen. The process-wide instance is opened on first use under sharedMutex, and its value
 * and setValue pass straight to the store. The default folder comes from the desktop's
 * user-dirs.dirs file and from which folders exist on disk at the time of the call.
 */
#include "platform/screencapture/ScreenshotToolSettings.h"

#include <fstream>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/files/XdgDirectories.h"

namespace glimmora::screencapture {

namespace fs = std::filesystem;

namespace {

std::mutex sharedMutex;
std::shared_ptr<ScreenshotToolSettings> sharedSettings;

// The error_code overload does not throw, so a missing or unreadable path simply counts as no
// folder.
bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// The value of XDG_PICTURES_DIR in user-dirs.dirs, which holds lines of the form
// XDG_PICTURES_DIR="$HOME/Pictures" or XDG_PICTURES_DIR="/absolute/path".
std::optional<fs::path> configuredPicturesFolder(const fs::path& home) {
    // When the file cannot be opened the loop reads nothing and the result is absent.
    std::ifstream in(files::configHome().value_or("/.config") / "user-dirs.dirs");
    std::optional<fs::path> found;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view rest = line;
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        // The opening quote is part of the prefix, so unquoted assignments are skipped, as are
        // commented ones, which start with "#".
        constexpr std::string_view kPrefix = "XDG_PICTURES_DIR=\"";
        if (rest.substr(0, kPrefix.size()) != kPrefix) continue;
        rest.remove_prefix(kPrefix.size());
        std::string value;
        bool closed = false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            char c = rest[i];
            // A backslash makes the next character literal, so an escaped quote does not end the
            // value.
            if (c == '\\' && i + 1 < rest.size()) {
                value += rest[++i];
            } else if (c == '"') {
                closed = true;
                break;
            } else {
                value += c;
            }
        }
        // A value without its closing quote is ignored and leaves an earlier assignment in force.
        if (!closed) continue;
        constexpr std::string_view kHome = "$HOME";
        std::string_view v = value;
        // "$HOME" must be the whole value or be followed by a slash; "$HOMEWORK/x" is not taken
        // for the home folder and, being no absolute path either, is skipped.
        if (v.substr(0, kHome.size()) == kHome && (v.size() == kHome.size() || v[kHome.size()] == '/')) {
            // The slashes after "$HOME" go too, because joining a path that starts with "/" would
            // discard home. With home "/home/u", "$HOME/Bilder" gives "/home/u/Bilder" and
            // "$HOME/" gives "/home/u".
            v.remove_prefix(kHome.size());
            while (!v.empty() && v.front() == '/') v.remove_prefix(1);
            found = v.empty() ? home : home / fs::path(v);
        } else if (!v.empty() && v.front() == '/') {
            found = fs::path(v);
        }
        // The last assignment wins, as it would in a shell.
    }
    return found;
}

}  // namespace

std::shared_ptr<ScreenshotToolSettings> ScreenshotToolSettings::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedSettings) sharedSettings = StoredScreenshotToolSettings::openDefault();
    return sharedSettings;
}

void ScreenshotToolSettings::setShared(std::shared_ptr<ScreenshotToolSettings> settings) {
    // Outlives the lock below, so the old settings are not destroyed while the mutex is held.
    std::shared_ptr<ScreenshotToolSettings> previous;
    {
        std::lock_guard lock(sharedMutex);
        previous = std::exchange(sharedSettings, std::move(settings));
    }
}

// store must not be null: value and setValue use it unchecked.
StoredScreenshotToolSettings::StoredScreenshotToolSettings(std::shared_ptr<defaults::UserDefaults> store)
    : store_(std::move(store)) {}

std::shared_ptr<StoredScreenshotToolSettings> StoredScreenshotToolSettings::openDefault() {
    return std::make_shared<StoredScreenshotToolSettings>(defaults::UserDefaults::open(screenshotToolSettingsFilePath()));
}

std::shared_ptr<StoredScreenshotToolSettings> StoredScreenshotToolSettings::inMemory() {
    return std::make_shared<StoredScreenshotToolSettings>(defaults::UserDefaults::inMemory());
}

std::optional<defaults::Value> StoredScreenshotToolSettings::value(std::string_view key) const {
    return store_->objectForKey(key);
}

void StoredScreenshotToolSettings::setValue(std::string_view key, defaults::Value value) {
    store_->setObject(key, std::move(value));
}

std::string screenshotToolSettingsFilePath() {
    return (files::glimmoraConfigDirectory() / (std::string(kScreenshotToolDomain) + ".json")).string();
}

std::string defaultScreenshotFolder() {
    fs::path home = files::homeDirectory().value_or("/");
    // A configured folder replaces "Pictures" even when it does not exist; the result is then
    // Desktop, which is returned without checking that it exists.
    fs::path pictures = configuredPicturesFolder(home).value_or(home / "Pictures");
    if (isFolder(pictures / "Screenshots")) return (pictures / "Screenshots").string();
    if (isFolder(pictures)) return pictures.string();
    return home.string() + "/Desktop";
}

}  // namespace glimmora::screencapture
