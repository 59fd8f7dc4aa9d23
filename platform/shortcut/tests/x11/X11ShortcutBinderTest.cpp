#include "platform/shortcut/X11ShortcutBinder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include "platform/shortcut/ShortcutDefaults.h"
#include "platform/shortcut/ShortcutRecorder.h"

namespace glimmora::shortcut {
namespace {

using defaults::UserDefaults;

constexpr std::uint32_t kControlL = 0xffe3;
constexpr std::uint32_t kAltL = 0xffe9;
constexpr std::uint16_t kControlMask = 1 << 2;
constexpr std::uint16_t kMod1Mask = 1 << 3;

// The QApplication on the X server of DISPLAY, made once before the first test and
// destroyed before exit; absent when there is no usable display.
class X11Environment final : public ::testing::Environment {
public:
    static bool available() { return app_ != nullptr; }

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return;
        xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
        const bool reachable = xcb_connection_has_error(probe) == 0;
        xcb_disconnect(probe);
        if (!reachable) return;
        qputenv("QT_QPA_PLATFORM", "xcb");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[24] = "shortcut_x11_tests";
    char* argv_[2] = {name_, nullptr};
    static inline std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new X11Environment);

// Another X client: types through XTEST and can hold grabs of its own.
class OtherClient {
public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    ~OtherClient() {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    std::uint8_t keycode(std::uint32_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        const std::uint8_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    void key(std::uint8_t type, std::uint32_t keysym) {
        xcb_test_fake_input(connection_, type, keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void keyByCode(std::uint8_t type, std::uint8_t code) {
        xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    // A keycode that produces nothing in the current keymap (0 if there is none), and
    // the number of keysyms a keycode has.
    std::pair<std::uint8_t, std::uint8_t> unusedKeycode() {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(
                connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr),
            &std::free);
        if (!mapping) return {0, 0};
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int per = mapping->keysyms_per_keycode;
        for (int i = count - 1; i >= 0; --i) {
            bool empty = true;
            for (int j = 0; j < per; ++j) empty = empty && syms[i * per + j] == 0;
            if (empty) return {static_cast<std::uint8_t>(setup->min_keycode + i), static_cast<std::uint8_t>(per)};
        }
        return {0, 0};
    }
    void mapKeycode(std::uint8_t code, std::uint8_t perKeycode, xcb_keysym_t keysym) {
        std::vector<xcb_keysym_t> syms(perKeycode, 0);
        syms[0] = keysym;
        xcb_change_keyboard_mapping(connection_, 1, code, perKeycode, syms.data());
        sync();
    }
    void press(std::uint32_t keysym) { key(XCB_KEY_PRESS, keysym); }
    void release(std::uint32_t keysym) { key(XCB_KEY_RELEASE, keysym); }
    void holdChord(std::uint32_t letter) {
        press(kControlL);
        press(kAltL);
        press(letter);
        sync();
    }
    void releaseChord(std::uint32_t letter) {
        release(letter);
        release(kAltL);
        release(kControlL);
        sync();
    }
    // Ctrl+Alt+<letter>, pressed and released.
    void chord(std::uint32_t letter) {
        holdChord(letter);
        releaseChord(letter);
    }
    bool grab(std::uint32_t keysym, std::uint16_t modifiers) {
        auto cookie = xcb_grab_key_checked(connection_, 0, root_, modifiers, keycode(keysym),
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        std::free(error);
        return error == nullptr;
    }
    // Waits until the server has handled everything sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
};

class X11ShortcutBinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!X11Environment::available()) GTEST_SKIP() << "needs an X server in DISPLAY";
        registerDefaultShortcut(*store_);
        binder_ = std::make_unique<X11ShortcutBinder>(store_, std::string(kWindowShortcutKey), [this] { ++runs_; });
    }
    void TearDown() override { binder_.reset(); }

    // Processes events until the action has run `count` times in all (bounded), then
    // reports the count, so that a press that should have done nothing and came before
    // would show up as one run too many.
    int runsAfterWaitingFor(int count) {
        [[maybe_unused]] bool reached = QTest::qWaitFor([&] { return runs_ >= count; }, 10000);
        QCoreApplication::processEvents();
        return runs_;
    }

    std::shared_ptr<UserDefaults> store_ = UserDefaults::inMemory();
    std::unique_ptr<X11ShortcutBinder> binder_;
    OtherClient other_;
    int runs_ = 0;
};

TEST_F(X11ShortcutBinderTest, TheDefaultShortcutRunsTheActionOnTheGuiThread) {
    ASSERT_TRUE(binder_->isAvailable());
    EXPECT_TRUE(binder_->isRegistered());
    EXPECT_FALSE(binder_->isRefused());
    bool onGuiThread = false;
    X11ShortcutBinder second(store_, "SecondShortcut", [&] { onGuiThread = QThread::currentThread() == qApp->thread(); });
    store_->setString("SecondShortcut", "Ctrl+Alt+J");
    ASSERT_TRUE(second.isRegistered());

    other_.chord('s');
    EXPECT_EQ(runsAfterWaitingFor(1), 1);
    other_.chord('j');
    EXPECT_TRUE(QTest::qWaitFor([&] { return onGuiThread; }, 10000));
    other_.chord('s');
    EXPECT_EQ(runsAfterWaitingFor(2), 2);
}

TEST_F(X11ShortcutBinderTest, HoldingTheKeysRunsTheActionOnce) {
    other_.holdChord('s');
    // The server repeats a held key after its repeat delay (660 ms unless changed); there
    // is nothing to wait on for that, so the keys are held past it while events flow.
    QTest::qWait(1200);
    other_.releaseChord('s');
    other_.chord('s');
    EXPECT_EQ(runsAfterWaitingFor(2), 2);
}

TEST_F(X11ShortcutBinderTest, ANewShortcutReplacesTheOldGrab) {
    store_->setString(kWindowShortcutKey, "Ctrl+Alt+G");
    EXPECT_EQ(binder_->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+G")));
    EXPECT_TRUE(binder_->isRegistered());
    // The old shortcut is free again: another client can take it.
    EXPECT_TRUE(other_.grab('s', kControlMask | kMod1Mask));

    other_.chord('s');
    other_.chord('g');
    EXPECT_EQ(runsAfterWaitingFor(1), 1);

    // Cleared: nothing is grabbed.
    store_->setString(kWindowShortcutKey, "");
    EXPECT_FALSE(binder_->isRegistered());
    EXPECT_TRUE(other_.grab('g', kControlMask | kMod1Mask));
}

TEST_F(X11ShortcutBinderTest, AShortcutHeldByAnotherClientIsReportedRefused) {
    ASSERT_TRUE(other_.grab('k', kControlMask | kMod1Mask));
    int changes = 0;
    QObject::connect(binder_.get(), &ShortcutBinder::registrationChanged, [&] { ++changes; });
    store_->setString(kWindowShortcutKey, "Ctrl+Alt+K");
    EXPECT_TRUE(binder_->isRefused());
    EXPECT_FALSE(binder_->isRegistered());
    EXPECT_GE(changes, 1);

    // A free one afterwards works again.
    store_->setString(kWindowShortcutKey, "Ctrl+Alt+L");
    EXPECT_FALSE(binder_->isRefused());
    other_.chord('l');
    EXPECT_EQ(runsAfterWaitingFor(1), 1);
}

TEST_F(X11ShortcutBinderTest, AKeyMappedLaterIsGrabbedThen) {
    constexpr xcb_keysym_t kF30 = 0xffdb;
    const auto [code, perKeycode] = other_.unusedKeycode();
    if (code == 0) GTEST_SKIP() << "the keymap has no free keycode";
    store_->setString(kWindowShortcutKey, "Ctrl+Alt+F30");
    if (binder_->isRegistered()) GTEST_SKIP() << "F30 is already on the keyboard";

    other_.mapKeycode(code, perKeycode, kF30);
    const bool regrabbed = QTest::qWaitFor([&] { return binder_->isRegistered(); }, 10000);
    other_.press(kControlL);
    other_.press(kAltL);
    other_.keyByCode(XCB_KEY_PRESS, code);
    other_.keyByCode(XCB_KEY_RELEASE, code);
    other_.release(kAltL);
    other_.release(kControlL);
    other_.sync();
    const int runs = runsAfterWaitingFor(1);
    // Leave the keymap as it was for whoever uses this display next.
    other_.mapKeycode(code, perKeycode, 0);
    EXPECT_TRUE(regrabbed);
    EXPECT_EQ(runs, 1);
}

TEST_F(X11ShortcutBinderTest, PausedItLetsTheShortcutThrough) {
    binder_->pause();
    EXPECT_FALSE(binder_->isRegistered());
    other_.chord('s');
    binder_->resume();
    EXPECT_TRUE(binder_->isRegistered());
    other_.chord('s');
    EXPECT_EQ(runsAfterWaitingFor(1), 1);
}

TEST_F(X11ShortcutBinderTest, TheCurrentShortcutCanBeRecordedAgain) {
    ShortcutRecorder recorder;
    recorder.setAssociatedUserDefaultsKey(store_, std::string(kWindowShortcutKey));
    recorder.setBinder(binder_.get());
    recorder.resize(recorder.sizeHint());
    recorder.show();
    recorder.activateWindow();
    if (!QTest::qWaitForWindowActive(&recorder)) GTEST_SKIP() << "the window manager did not activate the window";
    recorder.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.isRecording(); }, 10000));
    EXPECT_FALSE(binder_->isRegistered());

    // Typed into the recorder, the chord is recorded rather than run.
    other_.chord('s');
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.isRecording(); }, 10000));
    EXPECT_EQ(store_->storedKeys(), std::vector<std::string>{std::string(kWindowShortcutKey)});
    EXPECT_EQ(store_->stringForKey(kWindowShortcutKey), "Ctrl+Alt+S");
    EXPECT_TRUE(binder_->isRegistered());

    other_.chord('s');
    EXPECT_EQ(runsAfterWaitingFor(1), 1);
}

}  // namespace
}  // namespace glimmora::shortcut
