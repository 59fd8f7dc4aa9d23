/*
 * Maps each preferences pane to its identifier, label, size and icon. The functions keep no state
 * and switch on the enum, so a new pane needs a case in each switch as well as an entry in
 * kPreferencesToolbarItems.
 */
#include "preferences/PreferencesToolbar.h"

#include <QStringList>

#include "preferences/PreferencesIcons.h"

namespace glimmora {

using preferences_icons::Glyph;

// The views point at string literals, so they stay valid for the whole run of the program.
std::string_view rawValue(PreferencesToolbar item) {
    switch (item) {
    case PreferencesToolbar::general: return "general";
    case PreferencesToolbar::appearance: return "appearance";
    case PreferencesToolbar::folders: return "folders";
    case PreferencesToolbar::advanced: return "advanced";
    }
    return "general";
}

// Searches by calling rawValue, so the two directions cannot disagree. The match is
// case-sensitive: "folders" is found, "Folders" is not. An item absent from
// kPreferencesToolbarItems is never found.
std::optional<PreferencesToolbar> preferencesToolbarFromRawValue(std::string_view raw) {
    for (PreferencesToolbar item : kPreferencesToolbarItems) {
        if (rawValue(item) == raw) return item;
    }
    return std::nullopt;
}

QString toolbarLabel(PreferencesToolbar item) {
    switch (item) {
    case PreferencesToolbar::general: return QStringLiteral("General");
    case PreferencesToolbar::appearance: return QStringLiteral("Appearance");
    case PreferencesToolbar::folders: return QStringLiteral("Folders");
    case PreferencesToolbar::advanced: return QStringLiteral("Advanced");
    }
    return {};
}

// This is the pane alone; the window adds the toolbar's height to it.
QSize paneSize(PreferencesToolbar item) {
    switch (item) {
    case PreferencesToolbar::general: return {480, 325};
    case PreferencesToolbar::appearance: return {480, 300};
    case PreferencesToolbar::folders: return {480, 295};
    case PreferencesToolbar::advanced: return {480, 297};
    }
    // Reached only by a value outside the enum, which gets the general pane's size.
    return {480, 325};
}

// Order matters: the first name the theme has is used.
QStringList toolbarIconThemeNames(PreferencesToolbar item) {
    switch (item) {
    case PreferencesToolbar::general: return {QStringLiteral("preferences-system"), QStringLiteral("preferences-other")};
    case PreferencesToolbar::appearance:
        return {QStringLiteral("preferences-desktop-display"), QStringLiteral("video-display"),
                QStringLiteral("computer")};
    case PreferencesToolbar::folders: return {QStringLiteral("folder")};
    case PreferencesToolbar::advanced:
        return {QStringLiteral("applications-system"), QStringLiteral("preferences-system-details")};
    }
    return {};
}

// The glyph is chosen up front but drawn only if the theme has none of the names. Calling this
// again after a theme change gives a fresh choice.
QIcon toolbarImage(PreferencesToolbar item) {
    Glyph glyph = Glyph::gear;
    switch (item) {
    case PreferencesToolbar::general: glyph = Glyph::gear; break;
    case PreferencesToolbar::appearance: glyph = Glyph::display; break;
    case PreferencesToolbar::folders: glyph = Glyph::folder; break;
    case PreferencesToolbar::advanced: glyph = Glyph::sliders; break;
    }
    return preferences_icons::themed(toolbarIconThemeNames(item), glyph);
}

}  // namespace glimmora
