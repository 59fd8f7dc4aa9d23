#pragma once
// Shortcuts written the way macOS writes them: a hardware-independent
// virtual key code and the Cocoa modifier flags. Linux stores shortcuts as Qt's portable
// key-sequence text, so these are translated once, where a default is made.
#include <cstdint>
#include <optional>
#include <string>

namespace glimmora::shortcut {

// Cocoa modifier flags.
inline constexpr std::uint32_t kMacShiftFlag = 0x20000;
inline constexpr std::uint32_t kMacControlFlag = 0x40000;
inline constexpr std::uint32_t kMacOptionFlag = 0x80000;
inline constexpr std::uint32_t kMacCommandFlag = 0x100000;

// The portable key-sequence text ("Ctrl+Alt+S") of a macOS key code with modifier flags.
// Command becomes Ctrl and Option becomes Alt, the keys a Linux user reaches for in their
// place; Control becomes Meta so that it stays distinct from Command. Flags outside the
// four modifiers (caps lock, function, device bits) are ignored. Nothing for a key code
// that has no counterpart here.
std::optional<std::string> portableTextForMacShortcut(unsigned keyCode, std::uint32_t modifierFlags);

}  // namespace glimmora::shortcut
