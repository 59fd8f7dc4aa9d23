#pragma once
// The Qt face of the stored shortcut: key combinations and sequences.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QKeyCombination>
#include <QKeySequence>

#include "platform/defaults/UserDefaults.h"
#include "platform/shortcut/ShortcutDefaults.h"

namespace glimmora::shortcut {

// The Qt key combination of a macOS key code with Cocoa modifier flags (see MacShortcut.h
// for how the modifiers are translated).
std::optional<QKeyCombination> keyCombinationForMacShortcut(unsigned keyCode,
                                                            std::uint32_t modifierFlags);

// The shortcut in force under key, as one chord; nothing when the user cleared it, when no
// shortcut is stored or registered, or when the text is not a key sequence.
std::optional<QKeySequence> storedShortcut(const defaults::UserDefaults& defaults,
                                           std::string_view key = kWindowShortcutKey);

// The text stored for a chord ("Ctrl+Alt+S").
std::string portableText(QKeyCombination chord);

}  // namespace glimmora::shortcut
