#pragma once
// Where new screenshots are expected: the screenshot tool's own setting when it has one,
// else the folder stored in the application's stand-in store, else a default folder.
#include <string>

namespace glimmora::screencapture {

class ScreenshotToolFolder;
class ScreenshotToolSettings;

enum class LocationOrigin {
    screenshotTool,  // read from the desktop's screenshot tool
    standInStore,    // the "location" of ScreenshotToolSettings
    fallback,        // defaultScreenshotFolder()
};

struct ScreenshotLocation {
    std::string path;
    LocationOrigin origin = LocationOrigin::fallback;

    // True when path is known to be where screenshots are saved; false when it is only
    // where the application looks for new ones.
    bool isKnownSaveLocation() const { return origin == LocationOrigin::screenshotTool; }

    friend bool operator==(const ScreenshotLocation&, const ScreenshotLocation&) = default;
};

// tool may be null (no tool setting).
ScreenshotLocation readScreenshotLocation(const ScreenshotToolSettings& store, const ScreenshotToolFolder* tool);
// Stores path as the stand-in store's "location" and, where the tool has a setting, there
// too. Returns true when the tool's setting took it (so the place is now known).
bool writeScreenshotLocation(ScreenshotToolSettings& store, ScreenshotToolFolder* tool, const std::string& path);

// The two above over ScreenshotToolSettings::shared() and ScreenshotToolFolder::shared().
ScreenshotLocation currentScreenshotLocation();
bool setCurrentScreenshotLocation(const std::string& path);

}  // namespace glimmora::screencapture
