/*
 * Maps Qt keys and modifiers to the numbers X11 uses: keysyms, modifier masks and, for a US
 * keyboard, key codes. The functions are pure lookups without a display connection. The keysym
 * from keysymForQtKey() is also the input that usLayoutKeycode() expects, which finds a key by its
 * place instead of by the current layout.
 */
#include "platform/shortcut/X11Keys.h"

#include <array>

namespace glimmora::shortcut {
namespace {

struct KeyToSym {
    int key;
    std::uint32_t keysym;
};

constexpr std::array kSpecialKeys{
    KeyToSym{Qt::Key_Escape, 0xff1b},    KeyToSym{Qt::Key_Tab, 0xff09},
    KeyToSym{Qt::Key_Backtab, 0xfe20},   KeyToSym{Qt::Key_Backspace, 0xff08},
    KeyToSym{Qt::Key_Return, 0xff0d},    KeyToSym{Qt::Key_Enter, 0xff8d},
    KeyToSym{Qt::Key_Insert, 0xff63},    KeyToSym{Qt::Key_Delete, 0xffff},
    KeyToSym{Qt::Key_Pause, 0xff13},     KeyToSym{Qt::Key_Print, 0xff61},
    KeyToSym{Qt::Key_SysReq, 0xff15},    KeyToSym{Qt::Key_Home, 0xff50},
    KeyToSym{Qt::Key_End, 0xff57},       KeyToSym{Qt::Key_Left, 0xff51},
    KeyToSym{Qt::Key_Up, 0xff52},        KeyToSym{Qt::Key_Right, 0xff53},
    KeyToSym{Qt::Key_Down, 0xff54},      KeyToSym{Qt::Key_PageUp, 0xff55},
    KeyToSym{Qt::Key_PageDown, 0xff56},  KeyToSym{Qt::Key_Menu, 0xff67},
    KeyToSym{Qt::Key_Space, 0x20},
};

// X11 masks.
constexpr std::uint16_t kShiftMask = 1 << 0;
constexpr std::uint16_t kControlMask = 1 << 2;
// Alt and Super have no fixed bits in X11; Mod1 and Mod4 are where they usually sit.
constexpr std::uint16_t kMod1Mask = 1 << 3;
constexpr std::uint16_t kMod4Mask = 1 << 6;

}  // namespace

std::optional<std::uint32_t> keysymForQtKey(int key) {
    // Letters give the lower-case keysym, so Key_S becomes 0x73; Shift is carried by the modifier
    // mask alone.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint32_t>(key - Qt::Key_A + 'a');
    // The function keysyms are consecutive, so F5 is 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return 0xffbe + static_cast<std::uint32_t>(key - Qt::Key_F1);
    for (const KeyToSym& entry : kSpecialKeys) {
        if (entry.key == key) return entry.keysym;
    }
    // The printable ASCII and Latin-1 keys share their codes with their keysyms.
    if ((key > 0x20 && key <= 0x7e) || (key >= 0xa0 && key <= 0xff)) return static_cast<std::uint32_t>(key);
    // Codes from 0x7f to 0x9f and special keys missing from the table have no keysym here.
    return std::nullopt;
}

std::uint16_t x11ModifierMask(Qt::KeyboardModifiers modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= kShiftMask;
    if (modifiers & Qt::ControlModifier) mask |= kControlMask;
    if (modifiers & Qt::AltModifier) mask |= kMod1Mask;
    if (modifiers & Qt::MetaModifier) mask |= kMod4Mask;
    return mask;
}

std::optional<std::uint8_t> usLayoutKeycode(std::uint32_t keysym) {
    // Rows of the main block, left to right, with the key code of their first key.
    struct Row {
        std::uint8_t first;
        const char* keys;
    };
    static constexpr Row rows[] = {
        {10, "1234567890-="},
        {24, "qwertyuiop[]"},
        {38, "asdfghjkl;'`"},
        {51, "\\zxcvbnm,./"},
    };
    // The rows hold lower-case letters only, so upper case is folded first.
    if (keysym >= 'A' && keysym <= 'Z') keysym += 'a' - 'A';
    if (keysym == ' ') return 65;
    if (keysym > 0x7e) return std::nullopt;
    for (const Row& row : rows) {
        for (int i = 0; row.keys[i] != '\0'; ++i) {
            // Key codes rise by one along a row: 's' is at index 1 of the row starting at 38,
            // which gives 39. The cast keeps the comparison unsigned.
            if (static_cast<unsigned char>(row.keys[i]) == keysym) return static_cast<std::uint8_t>(row.first + i);
        }
    }
    // Reached by characters typed with Shift, such as '!', since the rows list only what a key
    // gives without it.
    return std::nullopt;
}

}  // namespace glimmora::shortcut
