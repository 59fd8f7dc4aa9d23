/*
 * Converts between shortcut text and Qt's key types. Text from the user defaults and text made
 * from a macOS key code both pass through firstChord(), so they follow the same rules for what
 * counts as a shortcut.
 */
#include "platform/shortcut/StoredShortcut.h"

#include "platform/shortcut/MacShortcut.h"

namespace glimmora::shortcut {
namespace {

std::optional<QKeySequence> firstChord(const std::string& text) {
    if (text.empty()) return std::nullopt;
    QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText);
    // Text that Qt cannot parse may give an unknown key instead of an empty sequence, so both are
    // tested. Of several chords only the first is kept: "Ctrl+K, Ctrl+S" becomes Ctrl+K.
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown) return std::nullopt;
    return QKeySequence(sequence[0]);
}

}  // namespace

std::optional<QKeyCombination> keyCombinationForMacShortcut(unsigned keyCode,
                                                            std::uint32_t modifierFlags) {
    auto text = portableTextForMacShortcut(keyCode, modifierFlags);
    if (!text) return std::nullopt;
    auto sequence = firstChord(*text);
    if (!sequence) return std::nullopt;
    return (*sequence)[0];
}

std::optional<QKeySequence> storedShortcut(const defaults::UserDefaults& defaults,
                                           std::string_view key) {
    auto text = storedShortcutText(defaults, key);
    if (!text) return std::nullopt;
    return firstChord(*text);
}

std::string portableText(QKeyCombination chord) {
    return QKeySequence(chord).toString(QKeySequence::PortableText).toStdString();
}

}  // namespace glimmora::shortcut
