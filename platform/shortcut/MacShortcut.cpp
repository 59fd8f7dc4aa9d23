/*
 * Translates a macOS key code and its modifier flags into Qt's portable shortcut text by looking
 * the code up in a fixed table and putting the modifier names in front of the key name. It keeps
 * no state, and a code missing from the table gives no text at all rather than a partial one.
 */
#include "platform/shortcut/MacShortcut.h"

#include <array>
#include <string_view>

namespace glimmora::shortcut {
namespace {

// One row of the table. The name views a string literal, so it stays valid for the whole run of
// the program.
struct KeyName {
    unsigned code;
    std::string_view name;
};

// The ANSI layout's virtual key codes with Qt's portable key names.
constexpr std::array kKeys{
    KeyName{0, "A"},      KeyName{1, "S"},       KeyName{2, "D"},       KeyName{3, "F"},
    KeyName{4, "H"},      KeyName{5, "G"},       KeyName{6, "Z"},       KeyName{7, "X"},
    KeyName{8, "C"},      KeyName{9, "V"},       KeyName{11, "B"},      KeyName{12, "Q"},
    KeyName{13, "W"},     KeyName{14, "E"},      KeyName{15, "R"},      KeyName{16, "Y"},
    KeyName{17, "T"},     KeyName{18, "1"},      KeyName{19, "2"},      KeyName{20, "3"},
    KeyName{21, "4"},     KeyName{22, "6"},      KeyName{23, "5"},      KeyName{24, "="},
    KeyName{25, "9"},     KeyName{26, "7"},      KeyName{27, "-"},      KeyName{28, "8"},
    KeyName{29, "0"},     KeyName{30, "]"},      KeyName{31, "O"},      KeyName{32, "U"},
    KeyName{33, "["},     KeyName{34, "I"},      KeyName{35, "P"},      KeyName{36, "Return"},
    KeyName{37, "L"},     KeyName{38, "J"},      KeyName{39, "'"},      KeyName{40, "K"},
    KeyName{41, ";"},     KeyName{42, "\\"},     KeyName{43, ","},      KeyName{44, "/"},
    KeyName{45, "N"},     KeyName{46, "M"},      KeyName{47, "."},      KeyName{48, "Tab"},
    KeyName{49, "Space"}, KeyName{50, "`"},      KeyName{51, "Backspace"}, KeyName{53, "Esc"},
    KeyName{64, "F17"},   KeyName{79, "F18"},    KeyName{80, "F19"},    KeyName{90, "F20"},
    KeyName{96, "F5"},    KeyName{97, "F6"},     KeyName{98, "F7"},     KeyName{99, "F3"},
    KeyName{100, "F8"},   KeyName{101, "F9"},    KeyName{103, "F11"},   KeyName{105, "F13"},
    KeyName{106, "F16"},  KeyName{107, "F14"},   KeyName{109, "F10"},   KeyName{111, "F12"},
    KeyName{113, "F15"},  KeyName{115, "Home"},  KeyName{116, "PgUp"},  KeyName{117, "Del"},
    KeyName{118, "F4"},   KeyName{119, "End"},   KeyName{120, "F2"},    KeyName{121, "PgDown"},
    KeyName{122, "F1"},   KeyName{123, "Left"},  KeyName{124, "Right"}, KeyName{125, "Down"},
    KeyName{126, "Up"},
};

}  // namespace

// Searches the table from the start; the codes are unique, so the first match is the answer. Code
// 0 is the A key, so zero must not be used to mean "no key".
std::optional<std::string> portableTextForMacShortcut(unsigned keyCode, std::uint32_t modifierFlags) {
    for (const KeyName& key : kKeys) {
        if (key.code != keyCode) continue;
        // Qt writes modifiers in this order; keeping it makes the text compare equal to
        // what the recorder stores for the same chord.
        std::string text;
        // Each flag is tested on its own, so they combine freely. Flags 0x180000 with code 1
        // contain Command and Option and give "Ctrl+Alt+S"; flags 0 give just "S".
        if (modifierFlags & kMacControlFlag) text += "Meta+";
        if (modifierFlags & kMacCommandFlag) text += "Ctrl+";
        if (modifierFlags & kMacOptionFlag) text += "Alt+";
        if (modifierFlags & kMacShiftFlag) text += "Shift+";
        text += key.name;
        return text;
    }
    // Codes in the gaps of the table, such as 10 or 52, end here whatever their modifiers are.
    return std::nullopt;
}

}  // namespace glimmora::shortcut
