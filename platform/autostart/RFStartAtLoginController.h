#pragma once
// The process-wide switch of launching Glimmora when the user logs in.
//
// The login item is an XDG autostart entry, $XDG_CONFIG_HOME/autostart/glimmora.desktop.
// The state the user sees is mirrored in the user default "LaunchAtLoginKey", written only
// after the entry was really written or removed, so a refused change leaves the key (and
// hasStartAtLogin) at the last state that took effect. The entry itself is never read back.
#include <filesystem>
#include <memory>

#include "platform/defaults/UserDefaults.h"

namespace glimmora::autostart {

class RFStartAtLoginController {
public:
    // The one controller of the process, over UserDefaults::standard(), the user's config
    // folder and the running executable. Created on first use from any thread.
    static RFStartAtLoginController& sharedInstance();

    // defaults: the store of "LaunchAtLoginKey" (nullptr: UserDefaults::standard() at each
    // call); configFolder: the folder that holds autostart/ (empty: the user's config
    // folder at each call); executable: the program the entry starts (empty: this one).
    RFStartAtLoginController(std::shared_ptr<defaults::UserDefaults> defaults = nullptr,
                             std::filesystem::path configFolder = {},
                             std::filesystem::path executable = {});

    // Writes the autostart entry atomically; only when that worked, "LaunchAtLoginKey" =
    // true. A failure changes nothing and is not reported.
    void enableStartAtLogin();
    // Removes the autostart entry (one that is not there counts as removed); only when
    // that worked, "LaunchAtLoginKey" = false.
    void disableStartAtLogin();
    // The stored "LaunchAtLoginKey"; false when absent.
    bool hasStartAtLogin() const;

    // Where the entry goes.
    std::filesystem::path entryPath() const;

    static constexpr const char* kLaunchAtLoginKey = "LaunchAtLoginKey";

private:
    std::shared_ptr<defaults::UserDefaults> defaults() const;

    std::shared_ptr<defaults::UserDefaults> defaults_;
    std::filesystem::path configFolder_;
    std::filesystem::path executable_;
};

}  // namespace glimmora::autostart
