/*
 * Runs QtDockPolicy against real widgets. Windows marked through governed() must switch between
 * Qt::Window and Qt::Tool, while the others must keep their kind, and activation must go to the
 * window shown last among those that can take it. The application is installed during static
 * initialisation and asked for again in SetUp, because widgets cannot exist without one. In each
 * test the policy is declared before its widgets, so they are destroyed while it still exists.
 */
#include "platform/dock/QtDockPolicy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <optional>

#include "platform/dock/X11Activation.h"
#include "testsupport/TestApplication.h"

namespace glimmora::dock {
namespace {

// The initialiser is there for its effect; nothing reads the constant, hence maybe_unused.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

using testsupport::testApplication;

class QtDockPolicyTest : public ::testing::Test {
protected:
    void SetUp() override { testApplication(); }
};

// A window that follows the taskbar policy, as the search window does.
void governed(QWidget& window) { window.setProperty(dock::kFollowsTaskbarPolicyProperty, true); }

TEST_F(QtDockPolicyTest, TogglesVisibleWindowsBetweenTaskbarAndToolWindows) {
    QtDockPolicy policy;
    QWidget window;
    governed(window);
    window.setWindowTitle("Glimmora");
    window.resize(320, 200);
    window.show();
    // The starting kind is asserted so that the later change to Qt::Tool is known to come from the
    // policy.
    ASSERT_EQ(window.windowType(), Qt::Window);

    policy.setShowsInTaskbar(false);
    EXPECT_FALSE(policy.showsInTaskbar());
    EXPECT_EQ(window.windowType(), Qt::Tool);
    // Changing the window flags of a visible QWidget hides it, so a switch has to end with the
    // window shown again and its size kept.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(320, 200));

    policy.setShowsInTaskbar(true);
    EXPECT_EQ(window.windowType(), Qt::Window);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(QtDockPolicyTest, WindowsShownLaterFollowThePolicy) {
    QtDockPolicy policy;
    // Set while the test has no window yet, so the new kind has to be applied when one is shown.
    policy.setShowsInTaskbar(false);

    QWidget window;
    governed(window);
    window.show();
    EXPECT_EQ(window.windowType(), Qt::Tool);
    // An assertion rather than an expectation, since the next line dereferences the handle.
    ASSERT_NE(window.windowHandle(), nullptr);
    // The native window must agree with the widget. The mask strips the hint bits and leaves the
    // kind alone.
    EXPECT_EQ(window.windowHandle()->flags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(window.isVisible());

    // Marked but not shown while the policy changes, which covers a window that misses the switch
    // itself.
    QWidget hidden;
    governed(hidden);
    policy.setShowsInTaskbar(true);
    EXPECT_EQ(window.windowType(), Qt::Window);
    hidden.show();
    EXPECT_EQ(hidden.windowType(), Qt::Window);
}

TEST_F(QtDockPolicyTest, LeavesOtherKindsOfWindowsAlone) {
    QtDockPolicy policy;
    QWidget ownTool(nullptr, Qt::Tool);
    QDialog dialog;
    ownTool.show();
    dialog.show();

    // There and back: a policy that turned every tool window into an ordinary one on the way back
    // would fail on ownTool.
    policy.setShowsInTaskbar(false);
    policy.setShowsInTaskbar(true);
    EXPECT_EQ(ownTool.windowType(), Qt::Tool);
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
}

TEST_F(QtDockPolicyTest, OrdinaryWindowsWithoutThePropertyKeepTheirTaskbarEntry) {
    QtDockPolicy policy;
    QWidget preferences;
    preferences.show();
    policy.setShowsInTaskbar(false);
    EXPECT_EQ(preferences.windowType(), Qt::Window);
    // The first window was visible when the policy changed, this one is shown afterwards; neither
    // path may touch an unmarked window.
    QWidget later;
    later.show();
    EXPECT_EQ(later.windowType(), Qt::Window);
    const WId before = preferences.winId();
    policy.setShowsInTaskbar(true);
    policy.setShowsInTaskbar(false);
    EXPECT_EQ(preferences.winId(), before);  // never recreated under the person's click
}

TEST_F(QtDockPolicyTest, WindowsOutsideTheWindowManagerKeepTheirKind) {
    // The tray icon: a window the tray embeds, which must not be made again or activated.
    QtDockPolicy policy;
    QWidget icon(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint);
    icon.show();
    // The kind alone would not reveal a window destroyed and made again with the same flags; a
    // changed native id would.
    const WId before = icon.winId();
    policy.setShowsInTaskbar(false);
    EXPECT_EQ(icon.windowType(), Qt::Window);
    EXPECT_EQ(icon.winId(), before);
}

TEST_F(QtDockPolicyTest, ActivateWithAndWithoutWindowsIsHarmless) {
    QtDockPolicy policy;
    // At this point the test has made no window, so activation has to cope with finding no target.
    policy.activate();
    QWidget window;
    window.show();
    policy.activate();
    EXPECT_TRUE(window.isVisible());
}

TEST(X11ActivationTest, AStartupIdGivesItsTime) {
    struct Case {
        const char* id;
        std::optional<std::uint32_t> time;
    };
    // The time is the digits after _TIME and has to fit 32 bits: 4294967295 is the largest value
    // accepted and 4294967296 gives nothing. A letter after the digits rejects the whole id, so
    // "12a" does not count as 12.
    const Case cases[] = {
        {"xterm-1234-host-glimmora-0_TIME98765", 98765u},
        {"glimmora_TIME4294967295", 4294967295u},
        {"no time here", std::nullopt},
        {"_TIME", std::nullopt},
        {"x_TIME12a", std::nullopt},
        {"x_TIME4294967296", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(startupIdTime(QString::fromLatin1(c.id)), c.time) << c.id;
}

TEST_F(QtDockPolicyTest, ActivationNamesTheWindowShownLast) {
    QtDockPolicy policy;
    QWidget search;
    QWidget preferences;
    QDialog about;
    QWidget walkthrough;
    // The rows of orders below are indexes into this array.
    QWidget* windows[] = {&search, &preferences, &about, &walkthrough};
    // Every order of showing: the one shown last is the one activated, whatever order the
    // application keeps its windows in.
    const int orders[][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
    for (const auto& order : orders) {
        // Everything is hidden first, so each show() in the next loop is a real showing and the
        // previous round leaves no order behind.
        for (QWidget* w : windows) w->hide();
        for (int i : order) windows[i]->show();
        QWidget* last = windows[order[3]];
        EXPECT_EQ(policy.activationTarget(), last);
        policy.activate();
        // Focus arrives through the event loop some time after activate(). The loop handles events
        // in slices of up to 20 ms and ends once the focus is right or 5 seconds have passed, so a
        // failure is reported by the expectation below instead of hanging the test.
        QDeadlineTimer deadline(5000);
        while (QGuiApplication::focusWindow() != last->windowHandle() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        EXPECT_EQ(QGuiApplication::focusWindow(), last->windowHandle())
            << "shown last: window " << order[3];
    }
    // A window shown again comes first again; a hidden one is passed over.
    search.hide();
    search.show();
    EXPECT_EQ(policy.activationTarget(), &search);
    search.hide();
    // The last row is {2, 0, 3, 1}, so this is windows[1], preferences: with search hidden, the
    // window shown last before it is next in line.
    EXPECT_EQ(policy.activationTarget(), windows[orders[3][3]]);
    QWidget tip(nullptr, Qt::ToolTip);
    tip.show();
    EXPECT_EQ(policy.activationTarget(), windows[orders[3][3]]) << "a tooltip is never the one";
}

// The tray icon is shown first at launch; it takes no focus, so activation must never go
// to it (the launch's activation waits for the search window instead).
TEST_F(QtDockPolicyTest, AWindowThatTakesNoFocusIsNeverTheOneActivated) {
    QtDockPolicy policy;
    QWidget icon(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
    icon.show();
    // The icon is this test's only window, so there must be no target at all rather than a
    // fallback to it.
    EXPECT_EQ(policy.activationTarget(), nullptr);
    QWidget search;
    search.show();
    EXPECT_EQ(policy.activationTarget(), &search);
}

}  // namespace
}  // namespace glimmora::dock
