#include "platform/dock/QtDockPolicy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <QWindow>

#include "testsupport/TestApplication.h"

namespace glimmora::dock {
namespace {

[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

using testsupport::testApplication;

class QtDockPolicyTest : public ::testing::Test {
protected:
    void SetUp() override { testApplication(); }
};

TEST_F(QtDockPolicyTest, TogglesVisibleWindowsBetweenTaskbarAndToolWindows) {
    QtDockPolicy policy;
    QWidget window;
    window.setWindowTitle("Glimmora");
    window.resize(320, 200);
    window.show();
    ASSERT_EQ(window.windowType(), Qt::Window);

    policy.setShowsInTaskbar(false);
    EXPECT_FALSE(policy.showsInTaskbar());
    EXPECT_EQ(window.windowType(), Qt::Tool);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(320, 200));

    policy.setShowsInTaskbar(true);
    EXPECT_EQ(window.windowType(), Qt::Window);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(QtDockPolicyTest, WindowsShownLaterFollowThePolicy) {
    QtDockPolicy policy;
    policy.setShowsInTaskbar(false);

    QWidget window;
    window.show();
    EXPECT_EQ(window.windowType(), Qt::Tool);
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->flags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(window.isVisible());

    QWidget hidden;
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

    policy.setShowsInTaskbar(false);
    policy.setShowsInTaskbar(true);
    EXPECT_EQ(ownTool.windowType(), Qt::Tool);
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
}

TEST_F(QtDockPolicyTest, WindowsOutsideTheWindowManagerKeepTheirKind) {
    // The tray icon: a window the tray embeds, which must not be made again or activated.
    QtDockPolicy policy;
    QWidget icon(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint);
    icon.show();
    const WId before = icon.winId();
    policy.setShowsInTaskbar(false);
    EXPECT_EQ(icon.windowType(), Qt::Window);
    EXPECT_EQ(icon.winId(), before);
}

TEST_F(QtDockPolicyTest, ActivateWithAndWithoutWindowsIsHarmless) {
    QtDockPolicy policy;
    policy.activate();
    QWidget window;
    window.show();
    policy.activate();
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace glimmora::dock
