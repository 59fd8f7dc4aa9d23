/*
 * Tests when the search window hides because activation has gone elsewhere, using real Qt windows.
 * When activation leaves, the window that took it decides: pop-ups, windows transient for the
 * search window and registered ones keep it up, while others hide it through a callback that the
 * fixture counts. A move by the window manager puts that decision off while the pointer button is
 * held. Time and the button are members the tests set, but activation goes through the event loop
 * and has to be waited for.
 */
#include "shell/app/SearchWindowHider.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <memory>

#include "shell/app/GlimmoraApplication.h"
#include "testsupport/TestApplication.h"

namespace glimmora {
namespace {

using namespace std::chrono_literals;
using Reason = SearchWindowHider::Reason;

// Runs the event loop until the condition holds or a generous deadline passes.
bool eventually(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Asked once more, because the last round of events may have made it true just as the deadline
    // passed.
    return condition();
}

// The widget must have been shown before, since windowHandle() is null until the native window
// exists. It returns false if the focus does not arrive in time.
bool activate(QWidget& widget) {
    widget.activateWindow();
    widget.windowHandle()->requestActivate();
    return eventually([&] { return QGuiApplication::focusWindow() == widget.windowHandle(); });
}

[[maybe_unused]] const bool application = testsupport::installTestApplication<GlimmoraApplication>();

class SearchWindowHiderTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::testApplication<QApplication>();
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        SearchWindowHider::Options options;
        options.now = [this] { return now; };
        options.pointerButtonHeld = [this] { return buttonHeld; };
        // The hider leaves the hiding to this callback, so hides counts real requests and not mere
        // records.
        hider = std::make_unique<SearchWindowHider>(*window, [this] {
            ++hides;
            window->hide();
        }, options);
        window->show();
        ASSERT_TRUE(activate(*window));
    }
    void TearDown() override {
        // The hider refers to the search window and may have other registered, so it goes before
        // both.
        hider.reset();
        other.reset();
        window.reset();
    }
    // Another top-level window of ours, shown and active; registered before it takes the
    // activation when asked.
    QWidget& activateOther(Qt::WindowFlags flags = Qt::Window, bool registered = false) {
        other = std::make_unique<QWidget>(nullptr, flags);
        other->resize(100, 100);
        // Registered while the widget has not been shown, so the hider must cope with one that has
        // no native window yet.
        if (registered) hider->registerTransientWindow(other.get());
        other->show();
        EXPECT_TRUE(activate(*other));
        return *other;
    }
    void deactivate() {
        // Sent directly, so it has been handled when this returns. The application's focus window
        // does not change, which lets a test repeat the event on its own.
        QEvent event(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(window.get(), &event);
    }

    std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
    bool buttonHeld = false;
    int hides = 0;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QWidget> other;
    std::unique_ptr<SearchWindowHider> hider;
};

TEST_F(SearchWindowHiderTest, ActivationLeavingTheApplicationHidesAndIsRecordedWithItsTime) {
    deactivate();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(hides, 1);
    ASSERT_TRUE(hider->lastHide());
    EXPECT_EQ(hider->lastHide()->reason, Reason::deactivation);
    EXPECT_EQ(hider->lastHide()->at, now);

    // 300 ms after the hide is within the 400 ms asked for; the next step makes it 500 ms, which
    // is not.
    now += 300ms;
    EXPECT_TRUE(hider->hidByDeactivationWithin(400ms)) << "a tray click right after: it closes";
    now += 200ms;
    EXPECT_FALSE(hider->hidByDeactivationWithin(400ms)) << "a later click reopens";
}

TEST_F(SearchWindowHiderTest, OtherHidesAreRecordedWithTheirReasonAndDoNotCountAsDeactivation) {
    hider->hide(Reason::shortcut);
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(hider->lastHide());
    EXPECT_EQ(hider->lastHide()->reason, Reason::shortcut);
    EXPECT_FALSE(hider->hidByDeactivationWithin(400ms));

    hider->recordHide(Reason::statusItem);
    EXPECT_EQ(hider->lastHide()->reason, Reason::statusItem);
    EXPECT_EQ(hides, 1) << "recording alone hides nothing";
}

TEST_F(SearchWindowHiderTest, ActivationMovingToARegisteredWindowOfOursKeepsTheSearchWindow) {
    QWidget& preview = activateOther(Qt::Window, true);
    EXPECT_TRUE(window->isVisible());
    deactivate();
    EXPECT_TRUE(window->isVisible());

    ASSERT_TRUE(activate(*window));
    ASSERT_TRUE(activate(preview));
    EXPECT_TRUE(window->isVisible()) << "to and fro between the window and its preview";

    // The search window is not the active one at this moment, so the hider must also notice
    // activation leaving a registered window.
    QWidget elsewhere;  // activation leaves the preview for a window that is not the search window's
    elsewhere.show();
    ASSERT_TRUE(activate(elsewhere));
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(hider->lastHide());
    EXPECT_EQ(hider->lastHide()->reason, Reason::deactivation);
}

TEST_F(SearchWindowHiderTest, AnyOtherWindowIsLeaving) {
    // Taking a registration back must leave no trace: the later loss of activation hides the
    // window as usual.
    hider->registerTransientWindow(window.get());
    hider->unregisterTransientWindow(window.get());
    activateOther();
    EXPECT_FALSE(window->isVisible()) << "activation went to a window that is not the search window's";
    EXPECT_EQ(hider->lastHide()->reason, Reason::deactivation);
}

TEST_F(SearchWindowHiderTest, PopUpsAndWindowsTransientForTheSearchWindowAreOurs) {
    activateOther(Qt::Popup);
    EXPECT_TRUE(hider->isTransientWindow(other->windowHandle()));
    other.reset();

    // A dialog with a parent becomes transient for the parent's window, so it counts without being
    // registered.
    auto child = std::make_unique<QWidget>(window.get(), Qt::Dialog);
    child->show();
    ASSERT_NE(child->windowHandle(), nullptr);
    EXPECT_TRUE(hider->isTransientWindow(child->windowHandle()));

    QWidget unrelated;
    unrelated.show();
    EXPECT_FALSE(hider->isTransientWindow(unrelated.windowHandle()));
    EXPECT_FALSE(hider->isTransientWindow(window->windowHandle())) << "the search window itself is not one";
}

TEST_F(SearchWindowHiderTest, AWindowManagerMoveDoesNotCountAsLeavingWhileTheButtonIsHeld) {
    // Announced before the activation goes, since the hider has to know of the move when the loss
    // arrives.
    hider->windowManagerMoveResizeStarted();
    buttonHeld = true;
    activateOther();  // the window manager's grab takes the activation
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(hider->windowManagerMoveResizeInProgress());

    // The move ends and the window manager gives the activation back.
    buttonHeld = false;
    ASSERT_TRUE(activate(*window));
    // Nothing tells the hider that the button is up; it finds out by asking pointerButtonHeld, so
    // the end of the move is waited for.
    EXPECT_TRUE(eventually([&] { return !hider->windowManagerMoveResizeInProgress(); }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(hides, 0);
}

TEST_F(SearchWindowHiderTest, ActivationStillElsewhereOnceAMoveEndsHides) {
    hider->windowManagerMoveResizeStarted();
    buttonHeld = true;
    activateOther();
    EXPECT_TRUE(window->isVisible());
    // The activation is not given back this time, so the decision put off during the move now
    // falls on hiding.
    buttonHeld = false;
    EXPECT_TRUE(eventually([&] { return !window->isVisible(); }));
    EXPECT_EQ(hider->lastHide()->reason, Reason::deactivation);
}

TEST_F(SearchWindowHiderTest, AHiddenWindowIsNotHiddenAgain) {
    window->hide();
    // Neither the callback nor the record may react. A recorded hide would make a tray click right
    // after look like the closing of a window that was not open.
    deactivate();
    EXPECT_EQ(hides, 0);
    EXPECT_FALSE(hider->lastHide());
}

}  // namespace
}  // namespace glimmora
