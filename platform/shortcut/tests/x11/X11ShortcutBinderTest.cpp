#include "platform/shortcut/X11ShortcutBinder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/shortcut/ShortcutDefaults.h"
#include "platform/shortcut/ShortcutRecorder.h"
#include "testsupport/TestApplication.h"
#include "testsupport/XTestClient.h"

namespace glimmora::shortcut {
namespace {

using defaults::UserDefaults;

constexpr std::uint32_t kControlL = 0xffe3;
constexpr std::uint32_t kAltL = 0xffe9;
constexpr std::uint16_t kControlMask = 1 << 2;
constexpr std::uint16_t kMod1Mask = 1 << 3;

// The QApplication on the X server of DISPLAY; none when there is no usable display.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>(
    {.platform = "xcb", .forcePlatform = true, .usable = [] { return testsupport::XTestClient().connected(); }});

// Another X client: types through XTEST and can hold grabs of its own.
class OtherClient : public testsupport::XTestClient {
public:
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
    // The key code of keysym in the server's keymap as it is now (the cached one may be
    // older); 0 for none.
    std::uint8_t currentKeycode(xcb_keysym_t keysym) {
        xcb_key_symbols_t* fresh = xcb_key_symbols_alloc(connection_);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(fresh, keysym);
        const std::uint8_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(fresh);
        return code;
    }
    // The server's time now (a property change on a window of this client's).
    std::uint32_t serverTime() {
        const xcb_window_t window = xcb_generate_id(connection_);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(connection_);
        std::uint32_t time = 0;
        while (time == 0) {
            xcb_generic_event_t* event = xcb_wait_for_event(connection_);
            if (event == nullptr) break;
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            }
            std::free(event);
        }
        xcb_destroy_window(connection_, window);
        return time;
    }
    // The user time a window of ours carries (on the window Qt keeps it on); 0 for none.
    std::uint32_t userTime(xcb_window_t window) {
        const auto cardinal = [&](xcb_window_t w, const char* name, xcb_atom_t type) -> std::optional<std::uint32_t> {
            std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
                xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr),
                &std::free);
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, w, atom->atom, type, 0, 1), nullptr),
                &std::free);
            if (!reply || xcb_get_property_value_length(reply.get()) != 4) return std::nullopt;
            return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        };
        const xcb_window_t holder = cardinal(window, "_NET_WM_USER_TIME_WINDOW", XCB_ATOM_WINDOW).value_or(window);
        return cardinal(holder, "_NET_WM_USER_TIME", XCB_ATOM_CARDINAL).value_or(0);
    }
};

class X11ShortcutBinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::hasTestApplication()) GTEST_SKIP() << "needs an X server in DISPLAY";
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

TEST_F(X11ShortcutBinderTest, AWindowTheShortcutShowsCarriesTheKeyPressAsItsUserTime) {
    QWidget window;
    window.resize(200, 100);
    X11ShortcutBinder showing(store_, "ShowingShortcut", [&] { window.show(); });
    store_->setString("ShowingShortcut", "Ctrl+Alt+K");
    ASSERT_TRUE(showing.isRegistered());
    // Qt sees something now, so its own idea of the time is not older than this.
    QCoreApplication::processEvents();
    const std::uint32_t before = other_.serverTime();
    ASSERT_NE(before, 0u);
    other_.chord('k');
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 10000));
    other_.sync();
    const std::uint32_t userTime = other_.userTime(static_cast<xcb_window_t>(window.winId()));
    EXPECT_GE(userTime, before) << "the window is shown with the time of the press, not an older one";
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
    EXPECT_TRUE(other_.grabKey('s', kControlMask | kMod1Mask));

    other_.chord('s');
    other_.chord('g');
    EXPECT_EQ(runsAfterWaitingFor(1), 1);

    // Cleared: nothing is grabbed.
    store_->setString(kWindowShortcutKey, "");
    EXPECT_FALSE(binder_->isRegistered());
    EXPECT_TRUE(other_.grabKey('g', kControlMask | kMod1Mask));
}

TEST_F(X11ShortcutBinderTest, AShortcutHeldByAnotherClientIsReportedRefused) {
    ASSERT_TRUE(other_.grabKey('k', kControlMask | kMod1Mask));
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

TEST_F(X11ShortcutBinderTest, OnALayoutWithoutLatinLettersTheShortcutSitsWhereUsKeyboardsHaveIt) {
    constexpr xcb_keysym_t kCyrillicYeru = 0x6d9;  // the Russian layout's letter on the S key
    const std::uint8_t sKey = other_.keycode('s');
    if (sKey != 39) GTEST_SKIP() << "the server's key codes are not evdev's";
    const auto [unused, perKeycode] = other_.unusedKeycode();
    if (perKeycode == 0) GTEST_SKIP() << "no keyboard mapping";
    int changes = 0;
    QObject::connect(binder_.get(), &ShortcutBinder::registrationChanged, [&] { ++changes; });
    other_.mapKeycode(sKey, perKeycode, kCyrillicYeru);
    const bool noLatinS = other_.currentKeycode('s') == 0;
    // The binder takes the grab again after the mapping change.
    const bool regrabbed = QTest::qWaitFor([&] { return changes > 0; }, 10000);
    const bool registered = binder_->isRegistered();
    other_.press(kControlL);
    other_.press(kAltL);
    other_.keyByCode(XCB_KEY_PRESS, sKey);
    other_.keyByCode(XCB_KEY_RELEASE, sKey);
    other_.release(kAltL);
    other_.release(kControlL);
    other_.sync();
    const int runs = runsAfterWaitingFor(1);
    // Leave the keymap as it was for whoever uses this display next.
    other_.mapKeycode(sKey, perKeycode, 's');
    ASSERT_TRUE(noLatinS) << "the letter s is on another key too";
    EXPECT_TRUE(regrabbed);
    EXPECT_TRUE(registered);
    EXPECT_FALSE(binder_->hasNoKey());
    EXPECT_EQ(runs, 1);
}

TEST_F(X11ShortcutBinderTest, AShortcutOnNoKeyAtAllSaysSo) {
    store_->setString(kWindowShortcutKey, "Ctrl+Alt+F34");
    if (binder_->isRegistered()) GTEST_SKIP() << "F34 is on the keyboard";
    EXPECT_TRUE(binder_->hasNoKey());
    EXPECT_FALSE(binder_->isRefused());
    store_->setString(kWindowShortcutKey, "Ctrl+Alt+S");
    EXPECT_TRUE(binder_->isRegistered());
    EXPECT_FALSE(binder_->hasNoKey());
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
