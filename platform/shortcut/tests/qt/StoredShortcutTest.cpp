/*
 * Follows a shortcut through its forms: Mac key code and flags to a Qt chord, stored text to the
 * key sequence in force, and Qt keys to the keysyms, key codes and modifier masks that a grab
 * under X11 needs. The conversions are checked against tables of expected values. The last test
 * runs the real binder without an X11 connection, where it still has to follow the store but can
 * take no grab.
 */
#include "platform/shortcut/StoredShortcut.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "platform/shortcut/MacShortcut.h"
#include "platform/shortcut/X11Keys.h"
#include "platform/shortcut/X11ShortcutBinder.h"
#include "testsupport/TestApplication.h"

namespace glimmora::shortcut {
namespace {

// Nothing reads this constant; it exists for the call in its initialiser, which sets up the
// application for the tests below.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

using defaults::UserDefaults;

class StoredShortcutTest : public ::testing::Test {
protected:
};

TEST_F(StoredShortcutTest, MacShortcutsBecomeQtKeyCombinations) {
    struct Case {
        unsigned keyCode;
        std::uint32_t flags;
        QKeyCombination combination;
    };
    const Case cases[] = {
        {1, kMacCommandFlag | kMacOptionFlag, Qt::CTRL | Qt::ALT | Qt::Key_S},
        {1, kMacControlFlag, Qt::META | Qt::Key_S},
        {0, kMacShiftFlag | kMacCommandFlag, Qt::CTRL | Qt::SHIFT | Qt::Key_A},
        {0, kMacCommandFlag | kMacOptionFlag | kMacShiftFlag | kMacControlFlag,
         Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::META | Qt::Key_A},
        {18, kMacOptionFlag, Qt::ALT | Qt::Key_1},
        {49, kMacCommandFlag, Qt::CTRL | Qt::Key_Space},
        {43, kMacCommandFlag, Qt::CTRL | Qt::Key_Comma},
        {122, 0, QKeyCombination(Qt::Key_F1)},
        {90, kMacShiftFlag, Qt::SHIFT | Qt::Key_F20},
        {126, kMacOptionFlag, Qt::ALT | Qt::Key_Up},
        {117, kMacControlFlag, Qt::META | Qt::Key_Delete},
        {53, kMacCommandFlag, Qt::CTRL | Qt::Key_Escape},
        {51, kMacOptionFlag, Qt::ALT | Qt::Key_Backspace},
    };
    for (const Case& c : cases) {
        auto combination = keyCombinationForMacShortcut(c.keyCode, c.flags);
        // ASSERT, because the next line dereferences the optional; a row without a translation
        // therefore ends the test.
        ASSERT_TRUE(combination.has_value()) << c.keyCode;
        EXPECT_EQ(*combination, c.combination) << c.keyCode;
        // The text written for it is what Qt writes for the same chord.
        EXPECT_EQ(portableTextForMacShortcut(c.keyCode, c.flags), portableText(c.combination)) << c.keyCode;
    }
    // A valid modifier does not rescue an unknown key code: the result is empty, not a chord of
    // Ctrl alone.
    EXPECT_EQ(keyCombinationForMacShortcut(10, kMacCommandFlag), std::nullopt);
}

TEST_F(StoredShortcutTest, StoredShortcutReadsTheOneInForce) {
    auto store = UserDefaults::inMemory();
    // With neither a stored value nor a registered default there is no shortcut.
    EXPECT_EQ(storedShortcut(*store), std::nullopt);
    registerDefaultShortcut(*store);
    EXPECT_EQ(storedShortcut(*store), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));

    store->setString(kWindowShortcutKey, "Ctrl+Shift+K");
    EXPECT_EQ(storedShortcut(*store), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    // Only the first chord of a longer sequence counts.
    store->setString(kWindowShortcutKey, "Ctrl+K, Ctrl+L");
    // The second chord is dropped from the result itself, so it equals a one-chord sequence. The
    // binder likewise reads only element 0.
    EXPECT_EQ(storedShortcut(*store), QKeySequence(Qt::CTRL | Qt::Key_K));
    store->setString(kWindowShortcutKey, "");
    // A cleared shortcut stays cleared: the empty text hides the registered Ctrl+Alt+S instead of
    // falling back to it.
    EXPECT_EQ(storedShortcut(*store), std::nullopt);
    store->setString(kWindowShortcutKey, "Ctrl+NoSuchKey");
    EXPECT_EQ(storedShortcut(*store), std::nullopt);
}

TEST_F(StoredShortcutTest, QtKeysAsX11Keysyms) {
    struct Case {
        int key;
        std::optional<std::uint32_t> keysym;
    };
    // Function keys run without gaps: F1 is 0xffbe, so F12 is 0xffbe + 11 = 0xffc9 and F35 is
    // 0xffbe + 34 = 0xffe0.
    const Case cases[] = {
        {Qt::Key_S, 's'},         {Qt::Key_A, 'a'},           {Qt::Key_Z, 'z'},
        {Qt::Key_0, '0'},         {Qt::Key_Comma, ','},       {Qt::Key_Space, 0x20},
        {Qt::Key_F1, 0xffbe},     {Qt::Key_F12, 0xffc9},      {Qt::Key_F35, 0xffe0},
        {Qt::Key_Escape, 0xff1b}, {Qt::Key_Return, 0xff0d},   {Qt::Key_Delete, 0xffff},
        {Qt::Key_Left, 0xff51},   {Qt::Key_PageDown, 0xff56}, {Qt::Key_Print, 0xff61},
        {Qt::Key_unknown, std::nullopt}, {Qt::Key_Control, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(keysymForQtKey(c.key), c.keysym) << std::hex << c.key;

    EXPECT_EQ(x11ModifierMask(Qt::ControlModifier | Qt::AltModifier), (1 << 2) | (1 << 3));
    // Shift is bit 0 and Meta is Mod4, bit 6, giving 1 + 64 = 65. Keypad adds no bit; the binder
    // compares the mask exactly with the event state.
    EXPECT_EQ(x11ModifierMask(Qt::ShiftModifier | Qt::MetaModifier | Qt::KeypadModifier), (1 << 0) | (1 << 6));
    EXPECT_EQ(x11ModifierMask(Qt::NoModifier), 0);
}

TEST_F(StoredShortcutTest, KeysymsAtTheirPlaceOnAUsKeyboard) {
    struct Case {
        std::uint32_t keysym;
        std::optional<std::uint8_t> keycode;
    };
    // Both cases of a letter share one key, as 's' and 'S' at 39. Digits follow the key row, so
    // '0' comes after '9' at 19, not before '1' at 10.
    const Case cases[] = {
        {'s', 39}, {'S', 39}, {'a', 38}, {'q', 24}, {'p', 33}, {'z', 52}, {'m', 58}, {'j', 44},
        {'1', 10}, {'0', 19}, {'-', 20}, {',', 59}, {'/', 61}, {'\\', 51}, {'`', 49}, {' ', 65},
        {0x6d9, std::nullopt},   // Cyrillic_yeru: on no US key
        {0xffbe, std::nullopt},  // F1 has a code of its own in every layout
    };
    for (const Case& c : cases) EXPECT_EQ(usLayoutKeycode(c.keysym), c.keycode) << std::hex << c.keysym;
}

// Needs a platform other than xcb: the binder's constructor then leaves its connection null and
// returns before it installs the event filter or grabs.
TEST_F(StoredShortcutTest, WithoutX11TheBinderSaysItCannotGrab) {
    auto store = UserDefaults::inMemory();
    registerDefaultShortcut(*store);
    int runs = 0;
    X11ShortcutBinder binder(store, std::string(kWindowShortcutKey), [&] { ++runs; });
    EXPECT_FALSE(binder.isAvailable());
    EXPECT_FALSE(binder.isRegistered());
    EXPECT_FALSE(binder.isRefused());
    // It still knows the shortcut in force, and follows the key.
    EXPECT_EQ(binder.shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    int changes = 0;
    // Connected after construction, so only later changes are counted.
    QObject::connect(&binder, &ShortcutBinder::registrationChanged, [&] { ++changes; });
    store->setString(kWindowShortcutKey, "Alt+F3");
    EXPECT_EQ(binder.shortcut(), QKeySequence(Qt::ALT | Qt::Key_F3));
    // The store is written on the binder's own thread, so reload() runs inside setString and the
    // signal has already arrived without an event loop.
    EXPECT_EQ(changes, 1);
    // Without a connection the pair only moves the pause count from 0 to 1 and back; resume() does
    // not try to grab.
    binder.pause();
    binder.resume();
    EXPECT_FALSE(binder.isRegistered());
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace glimmora::shortcut
