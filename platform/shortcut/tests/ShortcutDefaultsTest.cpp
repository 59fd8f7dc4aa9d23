#include "platform/shortcut/ShortcutDefaults.h"

#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

namespace glimmora::shortcut {
namespace {

using defaults::UserDefaults;

TEST(ShortcutDefaultsTest, DefaultAppliesWhileNothingIsStored) {
    auto store = UserDefaults::inMemory();
    EXPECT_EQ(storedShortcutText(*store), std::nullopt);
    registerDefaultShortcut(*store);
    EXPECT_EQ(storedShortcutText(*store), "Ctrl+Alt+S");
    EXPECT_EQ(kWindowShortcutKey, "GlimmoraWindowShortcut");
    // Registration is not storage: nothing is written for it.
    EXPECT_TRUE(store->storedKeys().empty());
}

TEST(ShortcutDefaultsTest, RecordedClearedAndRemovedShortcuts) {
    auto store = UserDefaults::inMemory();
    registerDefaultShortcut(*store);

    store->setString(kWindowShortcutKey, "Ctrl+Shift+K");
    EXPECT_EQ(storedShortcutText(*store), "Ctrl+Shift+K");
    // Registering again at the next launch keeps the recorded one in force.
    registerDefaultShortcut(*store);
    EXPECT_EQ(storedShortcutText(*store), "Ctrl+Shift+K");

    // Cleared on purpose: an empty text, not the default.
    store->setString(kWindowShortcutKey, "");
    EXPECT_EQ(storedShortcutText(*store), "");

    // Absent again: the default is back, also after the whole domain is removed.
    store->removeObject(kWindowShortcutKey);
    EXPECT_EQ(storedShortcutText(*store), "Ctrl+Alt+S");
    store->setString(kWindowShortcutKey, "Alt+F2");
    store->removePersistentDomain();
    EXPECT_EQ(storedShortcutText(*store), "Ctrl+Alt+S");
}

TEST(ShortcutDefaultsTest, RecordedAndClearedSurviveANewStoreOverTheSameFile) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "defaults.json";
    {
        auto store = UserDefaults::open(file);
        registerDefaultShortcut(*store);
        store->setString(kWindowShortcutKey, "Meta+F5");
        store->setString("OtherShortcut", "");
    }
    auto reopened = UserDefaults::open(file);
    registerDefaultShortcut(*reopened);
    EXPECT_EQ(storedShortcutText(*reopened), "Meta+F5");
    EXPECT_EQ(storedShortcutText(*reopened, "OtherShortcut"), "");
    EXPECT_EQ(storedShortcutText(*reopened, "NeverStored"), std::nullopt);
}

TEST(ShortcutDefaultsTest, AValueOfAnotherTypeIsNoShortcut) {
    auto store = UserDefaults::inMemory();
    registerDefaultShortcut(*store);
    store->setInteger(kWindowShortcutKey, 1);
    EXPECT_EQ(storedShortcutText(*store), std::nullopt);
}

}  // namespace
}  // namespace glimmora::shortcut
