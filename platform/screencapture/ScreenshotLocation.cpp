/*
 * Picks the screenshot folder from the first source that names one, and writes a new choice to the
 * store and the tool, each passed in or taken from the shared instances.
 */
#include "platform/screencapture/ScreenshotLocation.h"

#include "platform/screencapture/ScreenshotToolFolder.h"
#include "platform/screencapture/ScreenshotToolSettings.h"

namespace glimmora::screencapture {

ScreenshotLocation readScreenshotLocation(const ScreenshotToolSettings& store, const ScreenshotToolFolder* tool) {
    if (tool) {
        if (auto folder = tool->folder()) return {std::move(*folder), LocationOrigin::screenshotTool};
    }
    if (const auto value = store.value(kLocationKey)) {
        // asText gives null for a value of another type; that and empty text count as unset.
        if (const std::string* text = value->asText(); text && !text->empty()) {
            return {*text, LocationOrigin::standInStore};
        }
    }
    return {defaultScreenshotFolder(), LocationOrigin::fallback};
}

bool writeScreenshotLocation(ScreenshotToolSettings& store, ScreenshotToolFolder* tool, const std::string& path) {
    // The store is written first and unconditionally, so the choice is kept even when the tool has
    // no setting or refuses it.
    store.setValue(kLocationKey, defaults::Value::text(path));
    return tool && tool->exists() && tool->setFolder(path);
}

ScreenshotLocation currentScreenshotLocation() {
    // These local pointers keep both objects alive during the call, even if setShared replaces
    // them meanwhile.
    const auto store = ScreenshotToolSettings::shared();
    const auto tool = ScreenshotToolFolder::shared();
    return readScreenshotLocation(*store, tool.get());
}

bool setCurrentScreenshotLocation(const std::string& path) {
    const auto store = ScreenshotToolSettings::shared();
    const auto tool = ScreenshotToolFolder::shared();
    return writeScreenshotLocation(*store, tool.get(), path);
}

}  // namespace glimmora::screencapture
