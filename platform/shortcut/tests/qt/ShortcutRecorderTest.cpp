#include "platform/shortcut/ShortcutRecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <QFocusEvent>
#include <QTest>

#include "platform/shortcut/FakeShortcutBinder.h"
#include "platform/shortcut/StoredShortcut.h"
#include "testsupport/TestApplication.h"

namespace glimmora::shortcut {
namespace {

[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

using defaults::UserDefaults;

class ShortcutRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerDefaultShortcut(*store_);
        recorder_.setAssociatedUserDefaultsKey(store_, std::string(kWindowShortcutKey));
        recorder_.setBinder(&binder_);
    }

    // What a click into the control does: it takes the focus and starts recording.
    void focusIn() {
        QFocusEvent event(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(&recorder_, &event);
    }
    void focusOut() {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&recorder_, &event);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&recorder_, key, modifiers);
    }
    // What was written, leaving the registered default aside.
    std::optional<std::string> stored() const {
        for (const std::string& key : store_->storedKeys()) {
            if (key == kWindowShortcutKey) return store_->stringForKey(key);
        }
        return std::nullopt;
    }

    std::shared_ptr<UserDefaults> store_ = UserDefaults::inMemory();
    FakeShortcutBinder binder_;
    ShortcutRecorder recorder_;
};

TEST_F(ShortcutRecorderTest, MadeWithAZeroFrameItShowsTheShortcutInForce) {
    ShortcutRecorder fresh;
    EXPECT_EQ(fresh.geometry().size(), QSize(0, 0));
    EXPECT_EQ(fresh.sizeHint(), QSize(200, 19));
    EXPECT_EQ(recorder_.keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    // Nothing is stored just by showing the default.
    EXPECT_EQ(store_->storedKeys(), std::vector<std::string>{});

    // A shortcut stored elsewhere (the other recorder) shows up here.
    store_->setString(kWindowShortcutKey, "Alt+F2");
    EXPECT_EQ(recorder_.keySequence(), QKeySequence(Qt::ALT | Qt::Key_F2));
}

TEST_F(ShortcutRecorderTest, StoresTheFirstChordAtOnce) {
    focusIn();
    EXPECT_TRUE(recorder_.isRecording());
    press(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(stored(), "Ctrl+Shift+G");
    EXPECT_FALSE(recorder_.isRecording());
    // Further keys do not extend or replace it until recording starts again.
    press(Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(stored(), "Ctrl+Shift+G");
    EXPECT_EQ(recorder_.keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    EXPECT_EQ(storedShortcut(*store_), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));

    focusIn();
    press(Qt::Key_H, Qt::MetaModifier);
    EXPECT_EQ(stored(), "Meta+H");
}

TEST_F(ShortcutRecorderTest, RequiresCtrlAltOrMetaExceptForFunctionKeys) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {Qt::Key_K, Qt::NoModifier, std::nullopt},
        {Qt::Key_K, Qt::ShiftModifier, std::nullopt},
        {Qt::Key_Space, Qt::NoModifier, std::nullopt},
        {Qt::Key_Return, Qt::ShiftModifier, std::nullopt},
        {Qt::Key_Control, Qt::ControlModifier, std::nullopt},  // a modifier alone
        {Qt::Key_K, Qt::AltModifier, "Alt+K"},
        {Qt::Key_K, Qt::MetaModifier, "Meta+K"},
        {Qt::Key_1, Qt::ControlModifier, "Ctrl+1"},
        {Qt::Key_F1, Qt::NoModifier, "F1"},
        {Qt::Key_F12, Qt::ShiftModifier, "Shift+F12"},
        {Qt::Key_F35, Qt::NoModifier, "F35"},
    };
    for (const Case& c : cases) {
        store_->removeObject(kWindowShortcutKey);
        focusIn();
        press(c.key, c.modifiers);
        EXPECT_EQ(stored(), c.stored) << QKeySequence(c.modifiers | c.key).toString().toStdString();
        // A refused key leaves the recorder recording.
        EXPECT_EQ(recorder_.isRecording(), !c.stored.has_value());
        focusOut();
    }
}

TEST_F(ShortcutRecorderTest, EscapeCancelsAndShowsTheStoredShortcut) {
    store_->setString(kWindowShortcutKey, "Ctrl+Alt+J");
    focusIn();
    press(Qt::Key_K);  // refused, still recording
    press(Qt::Key_Escape);
    EXPECT_FALSE(recorder_.isRecording());
    EXPECT_EQ(stored(), "Ctrl+Alt+J");
    EXPECT_EQ(recorder_.keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J));

    // With a modifier, Escape is a chord like any other.
    focusIn();
    press(Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_EQ(stored(), "Ctrl+Esc");
}

TEST_F(ShortcutRecorderTest, BackspaceClearsTheShortcutForGood) {
    focusIn();
    press(Qt::Key_Backspace);
    EXPECT_EQ(stored(), "");
    EXPECT_TRUE(recorder_.keySequence().isEmpty());
    EXPECT_EQ(storedShortcut(*store_), std::nullopt);

    // A new recorder over the same store shows it cleared, not the default.
    ShortcutRecorder other;
    other.setAssociatedUserDefaultsKey(store_, std::string(kWindowShortcutKey));
    EXPECT_TRUE(other.keySequence().isEmpty());
}

TEST_F(ShortcutRecorderTest, PausesTheBinderWhileRecording) {
    int runs = 0;
    FakeShortcutBinder binder([&] { ++runs; });
    recorder_.setBinder(&binder);
    binder.press();
    EXPECT_EQ(runs, 1);

    focusIn();
    EXPECT_EQ(binder.pauseCount(), 1);
    binder.press();  // typing the current shortcut into the recorder does not toggle
    EXPECT_EQ(runs, 1);
    press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(binder.pauseCount(), 0);
    EXPECT_EQ(stored(), "Ctrl+Alt+S");

    focusIn();
    focusOut();
    EXPECT_EQ(binder.pauseCount(), 0);

    // A recorder that goes away while recording lets go of its pause.
    {
        ShortcutRecorder recording;
        recording.setBinder(&binder);
        QFocusEvent event(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(&recording, &event);
        EXPECT_EQ(binder.pauseCount(), 1);
    }
    EXPECT_EQ(binder.pauseCount(), 0);
    recorder_.setBinder(&binder_);
}

TEST_F(ShortcutRecorderTest, TooltipTellsWhyTheShortcutDoesNotWork) {
    binder_.setAvailable(false);
    // The test runs offscreen, which has no global grab either; the text is the one a
    // Wayland user sees only under Wayland.
    EXPECT_FALSE(recorder_.toolTip().isEmpty());
    binder_.setAvailable(true);
    binder_.setRefused(true);
    EXPECT_EQ(recorder_.toolTip(), "This shortcut is used by another application");
    binder_.setRefused(false);
    EXPECT_NE(recorder_.toolTip(), "This shortcut is used by another application");
    binder_.setNoKey(true);
    EXPECT_EQ(recorder_.toolTip(), "No key of this keyboard types this shortcut; record another one.")
        << "a shortcut that could not be taken says so";
    binder_.setNoKey(false);
    EXPECT_EQ(recorder_.toolTip(), "Click and type a new shortcut. Escape cancels, Backspace clears it.");

    // Without a binder the platform decides: offscreen has no global grab.
    ShortcutRecorder alone;
    EXPECT_EQ(alone.toolTip(),
              "Global shortcuts are not available on Wayland; use the tray icon to open Glimmora.");
}

}  // namespace
}  // namespace glimmora::shortcut
