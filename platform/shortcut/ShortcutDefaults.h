#pragma once
// Where the global shortcut lives in the user defaults.
//
// The value is Qt's portable key-sequence text of one chord ("Ctrl+Alt+S"). An empty text
// means the user cleared the shortcut on purpose; no stored value at all means the
// registered default is in force (also after the whole defaults domain was removed).
#include <optional>
#include <string>
#include <string_view>

#include "platform/defaults/UserDefaults.h"

namespace glimmora::shortcut {

inline constexpr std::string_view kWindowShortcutKey = "GlimmoraWindowShortcut";

// Registers Ctrl+Alt+S (the S key with Command and Option) as the default of
// kWindowShortcutKey in the registration domain; a shortcut the user stored stays in force.
void registerDefaultShortcut(defaults::UserDefaults& defaults);

// The text in force under key: the stored one (empty when cleared), else the registered
// default; nothing when neither is a text.
std::optional<std::string> storedShortcutText(const defaults::UserDefaults& defaults,
                                              std::string_view key = kWindowShortcutKey);

}  // namespace glimmora::shortcut
