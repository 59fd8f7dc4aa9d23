#pragma once
// The four panes of the preferences window, in toolbar order.
#include <array>
#include <optional>
#include <string_view>

#include <QIcon>
#include <QSize>
#include <QString>

namespace glimmora {

enum class PreferencesToolbar { general, appearance, folders, advanced };

inline constexpr std::array<PreferencesToolbar, 4> kPreferencesToolbarItems = {
    PreferencesToolbar::general, PreferencesToolbar::appearance, PreferencesToolbar::folders,
    PreferencesToolbar::advanced};

// "general", "appearance", "folders", "advanced": the toolbar item identifiers.
std::string_view rawValue(PreferencesToolbar item);
// Exactly one of the four identifiers; anything else gives no value.
std::optional<PreferencesToolbar> preferencesToolbarFromRawValue(std::string_view raw);
// "General", "Appearance", "Folders", "Advanced".
QString toolbarLabel(PreferencesToolbar item);
// The pane's size: 480 wide; 325, 300, 295 and 297 high.
QSize paneSize(PreferencesToolbar item);
// The desktop icon theme's icon for the pane, else one we draw.
QIcon toolbarImage(PreferencesToolbar item);
// The icon theme names tried, in order, for the pane's icon.
QStringList toolbarIconThemeNames(PreferencesToolbar item);

}  // namespace glimmora
