#pragma once
// Qt keys and modifiers in X11 terms, for grabbing a key on the root window.
#include <cstdint>
#include <optional>

#include <Qt>

namespace glimmora::shortcut {

// The keysym that produces key; nothing for keys without one here. Letters give their
// lower-case keysym, which is what the unshifted key carries in every keymap.
std::optional<std::uint32_t> keysymForQtKey(int key);

// The key code of the key that gives keysym on a US keyboard (the X server's evdev key
// codes): letters, digits and the punctuation of the main block. For layouts that type no
// Latin letters, a shortcut such as Ctrl+Alt+S then sits where S is on a US keyboard.
std::optional<std::uint8_t> usLayoutKeycode(std::uint32_t keysym);

// The core modifier mask of modifiers: Shift, Control, Mod1 for Alt and Mod4 for Meta
// (the Super key, as Qt reads it under X11). Keypad and group switch are dropped.
std::uint16_t x11ModifierMask(Qt::KeyboardModifiers modifiers);

}  // namespace glimmora::shortcut
