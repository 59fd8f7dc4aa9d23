/*
 * Switches launching at login on or off in two steps, first the entry on disk and then the stored
 * key, and leaves between them when the first step fails. Constructor arguments left null or empty
 * are looked up again at each call, so the long-lived shared instance follows a later change of
 * the standard store or of the environment.
 */
#include "platform/autostart/RFStartAtLoginController.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/autostart/AutostartEntry.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/XdgDirectories.h"

namespace glimmora::autostart {

RFStartAtLoginController& RFStartAtLoginController::sharedInstance() {
    // A function-local static is initialized once, even under concurrent first calls.
    static RFStartAtLoginController instance;
    return instance;
}

RFStartAtLoginController::RFStartAtLoginController(std::shared_ptr<defaults::UserDefaults> defaults,
                                                   std::filesystem::path configFolder,
                                                   std::filesystem::path executable)
    : defaults_(std::move(defaults)),
      configFolder_(std::move(configFolder)),
      executable_(std::move(executable)) {}

std::shared_ptr<defaults::UserDefaults> RFStartAtLoginController::defaults() const {
    return defaults_ ? defaults_ : defaults::UserDefaults::standard();
}

std::filesystem::path RFStartAtLoginController::entryPath() const {
    // With no config home to be found the path becomes /.config/autostart/glimmora.desktop, which
    // is absolute and so does not depend on the working directory.
    return autostartEntryPath(configFolder_.empty() ? files::configHome().value_or("/.config") : configFolder_);
}

void RFStartAtLoginController::enableStartAtLogin() {
    const std::filesystem::path executable = executable_.empty() ? currentExecutable() : executable_;
    // Stops before the disk is touched, since an entry with an empty program could launch nothing.
    if (executable.empty()) {
        return;
    }
    if (!files::writeFileAtomically(entryPath(), autostartEntryText(executable))) {
        return;
    }
    defaults()->setBool(kLaunchAtLoginKey, true);
}

void RFStartAtLoginController::disableStartAtLogin() {
    std::error_code error;
    // Removing a file that is not there sets no error, so that case goes on to clear the key as
    // well.
    std::filesystem::remove(entryPath(), error);
    // An entry that cannot exist (a folder on its path is a file) is as good as removed.
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
        return;
    }
    defaults()->setBool(kLaunchAtLoginKey, false);
}

bool RFStartAtLoginController::hasStartAtLogin() const {
    return defaults()->boolForKey(kLaunchAtLoginKey);
}

}  // namespace glimmora::autostart
