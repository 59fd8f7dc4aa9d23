#pragma once
// The settings of the desktop's screenshot tool that the application reads and changes:
// where it saves ("location", text) and whether it shows a floating thumbnail
// ("show-thumbnail", boolean). Linux desktops share no such settings domain, so they are
// kept in a store of their own, "com.apple.screencapture", next to the application's
// defaults.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/defaults/DefaultsValue.h"
#include "platform/defaults/UserDefaults.h"

namespace glimmora::screencapture {

inline constexpr std::string_view kScreenshotToolDomain = "com.apple.screencapture";
inline constexpr std::string_view kLocationKey = "location";
inline constexpr std::string_view kShowThumbnailKey = "show-thumbnail";

class ScreenshotToolSettings {
public:
    virtual ~ScreenshotToolSettings() = default;
    // The stored value of key, of whatever type it was stored with; absent when unset.
    virtual std::optional<defaults::Value> value(std::string_view key) const = 0;
    // Stores value under key. The outcome is not reported.
    virtual void setValue(std::string_view key, defaults::Value value) = 0;

    // The process-wide settings: a StoredScreenshotToolSettings over
    // screenshotToolSettingsFilePath(), made on first use. Replaceable for tests.
    static std::shared_ptr<ScreenshotToolSettings> shared();
    // nullptr: back to the file store on next use.
    static void setShared(std::shared_ptr<ScreenshotToolSettings> settings);
};

// The settings kept in a UserDefaults store of their own.
class StoredScreenshotToolSettings : public ScreenshotToolSettings {
public:
    explicit StoredScreenshotToolSettings(std::shared_ptr<defaults::UserDefaults> store);
    // Over the file screenshotToolSettingsFilePath().
    static std::shared_ptr<StoredScreenshotToolSettings> openDefault();
    // Over a store that is never written to disk (tests).
    static std::shared_ptr<StoredScreenshotToolSettings> inMemory();

    std::optional<defaults::Value> value(std::string_view key) const override;
    void setValue(std::string_view key, defaults::Value value) override;

    const std::shared_ptr<defaults::UserDefaults>& store() const { return store_; }

private:
    std::shared_ptr<defaults::UserDefaults> store_;
};

// $XDG_CONFIG_HOME/glimmora/com.apple.screencapture.json (~/.config when unset).
std::string screenshotToolSettingsFilePath();

// Where screenshots go when the user never chose a place: the "Screenshots" folder inside
// the pictures folder when it exists, else the pictures folder itself when it exists
// (XDG_PICTURES_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, default $HOME/Pictures), else
// home + "/Desktop".
std::string defaultScreenshotFolder();

}  // namespace glimmora::screencapture
