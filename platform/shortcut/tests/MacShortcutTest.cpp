/*
 * Checks, row by row, that a Mac key code with its modifier flags becomes the expected portable
 * shortcut text, or nothing where no key has that code.
 */
#include "platform/shortcut/MacShortcut.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace glimmora::shortcut {
namespace {

struct Case {
    unsigned keyCode;
    std::uint32_t flags;
    // nullopt demands that no text comes back, as for key codes 10 and 500; a text of the
    // modifiers alone would fail the row.
    std::optional<std::string> text;
};

TEST(MacShortcutTest, TranslatesKeyCodesAndModifiers) {
    const Case cases[] = {
        {1, 0x180000, "Ctrl+Alt+S"},                      // the window shortcut's default
        {1, kMacCommandFlag, "Ctrl+S"},
        {1, kMacOptionFlag, "Alt+S"},
        {1, kMacControlFlag, "Meta+S"},
        {1, kMacShiftFlag | kMacCommandFlag, "Ctrl+Shift+S"},
        {0, kMacCommandFlag | kMacOptionFlag | kMacShiftFlag | kMacControlFlag, "Meta+Ctrl+Alt+Shift+A"},
        {5, kMacCommandFlag, "Ctrl+G"},
        {18, kMacOptionFlag, "Alt+1"},
        {29, kMacOptionFlag, "Alt+0"},
        {49, kMacCommandFlag, "Ctrl+Space"},
        {36, kMacCommandFlag, "Ctrl+Return"},
        {43, kMacCommandFlag, "Ctrl+,"},
        {122, 0, "F1"},
        {111, kMacShiftFlag, "Shift+F12"},
        {90, 0, "F20"},
        {126, kMacOptionFlag, "Alt+Up"},
        {117, kMacControlFlag, "Meta+Del"},
        // Caps lock (0x10000), function (0x800000) and device bits are not modifiers here.
        {1, 0x180000 | 0x10000 | 0x800000 | 0x8, "Ctrl+Alt+S"},
        // No such key.
        {10, kMacCommandFlag, std::nullopt},
        {500, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // EXPECT lets the remaining rows run after a mismatch. The key code is streamed before
        // std::hex, so it prints in decimal as in the table.
        EXPECT_EQ(portableTextForMacShortcut(c.keyCode, c.flags), c.text)
            << "key code " << c.keyCode << " flags 0x" << std::hex << c.flags;
    }
}

}  // namespace
}  // namespace glimmora::shortcut
