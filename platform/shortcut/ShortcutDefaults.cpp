/*
 * Builds the default shortcut from its macOS form and registers it as text, and reads back
 * whichever text is in force.
 */
#include "platform/shortcut/ShortcutDefaults.h"

#include "platform/shortcut/MacShortcut.h"

namespace glimmora::shortcut {

void registerDefaultShortcut(defaults::UserDefaults& defaults) {
    // Key code 1 is the S key.
    auto text = portableTextForMacShortcut(1, kMacCommandFlag | kMacOptionFlag);
    // Dereferenced without a check because key code 1 is in the translation table, so a text is
    // certain here.
    defaults.registerDefaults({{std::string(kWindowShortcutKey), defaults::Value::text(*text)}});
}

std::optional<std::string> storedShortcutText(const defaults::UserDefaults& defaults,
                                              std::string_view key) {
    return defaults.stringForKey(key);
}

}  // namespace glimmora::shortcut
