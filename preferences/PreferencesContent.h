#pragma once
// What the preference panes show. The window holds one PreferencesContent, rebuilt from
// the model after every change, and fills each pane from it; the panes never reach the
// model themselves.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GlimmoraCore/IndexSpeed.h"
#include "library/WindowStyle.h"

namespace glimmora {

struct PreferencesGeneralContent {
    bool hideInDock = true;  // no taskbar entry for the search window
    bool checksForUpdates = false;
    bool startAtLogin = false;
    friend bool operator==(const PreferencesGeneralContent&, const PreferencesGeneralContent&) = default;
};

struct PreferencesAppearanceContent {
    WindowStyle windowStyle = WindowStyle::expanded;
    std::int64_t numberOfColumns = 3;  // as stored; not necessarily 2...6
    friend bool operator==(const PreferencesAppearanceContent&, const PreferencesAppearanceContent&) = default;
};

struct PreferencesFolderViewContent {
    // The selected folder's path as shown to the person; absent when none is selected.
    std::optional<std::string> currentLocation;
    // One display name per saved folder, in the model's order: row i is folder i.
    std::vector<std::string> folders;
    // Saved folders that are away (an unplugged disk), listed after the others: row
    // folders.size() + j is kept-aside folder j.
    std::vector<std::string> unavailableFolders;
    friend bool operator==(const PreferencesFolderViewContent&, const PreferencesFolderViewContent&) = default;
};

struct PreferencesAdvancedViewContent {
    std::int64_t size = 0;  // bytes of the words cache
    IndexSpeed speed = IndexSpeed::standard;
    std::string location;  // where new screenshots are expected
    // True when location is known to be where the screenshot tool saves; false when it is
    // only where Glimmora looks.
    bool locationIsSaveLocation = false;
    bool showPreviews = true;
    friend bool operator==(const PreferencesAdvancedViewContent&, const PreferencesAdvancedViewContent&) = default;
};

struct PreferencesContent {
    PreferencesGeneralContent generalContent;
    PreferencesAppearanceContent appearanceContent;
    PreferencesFolderViewContent foldersContent;
    PreferencesAdvancedViewContent advancedContent;
    friend bool operator==(const PreferencesContent&, const PreferencesContent&) = default;
};

}  // namespace glimmora
