/*
 * Checks how the main window handles keys and mouse presses. A table of key cases calls the
 * routing method directly and compares both the returned verdict and the callbacks run, in order.
 * Further tests send real events to a text field inside the window, to show that routing comes
 * before the field, with or without an active window. The remaining tests cover the resize band
 * along the edges, presses handed to the window manager, and the opaque window used without a
 * compositor.
 */
#include "shell/views/MainWindow.h"

#include "platform/desktop/CompositingManager.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>

#include "shell/views/tests/ViewsTestSupport.h"

namespace glimmora {
namespace {

// What the controller's callbacks answer; absent means the callback is not set.
struct Answers {
    // For the optional answers, a value is what the callback returns: true claims the key, false
    // declines it.
    std::optional<bool> quickLook;
    std::optional<bool> keyPressed;
    // This callback returns nothing, so a flag for whether it is set is enough.
    bool preferencesSet = false;
    std::optional<bool> closeWindow;
    bool cancelSet = false;
};

struct KeyCase {
    // Becomes the suffix of the generated test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    Answers answers;
    bool consumed;
    std::vector<std::string> calls;  // the callbacks run, in order
};

class MainWindowKeyTest : public ::testing::TestWithParam<KeyCase> {
protected:
    // Qt needs an application object before the first widget, and the test bodies create their
    // window after this has run.
    void SetUp() override { testsupport::testApplication<QApplication>(); }
};

// Sets just the callbacks the case asks for, each logging its call before it answers. The log
// shows declined callbacks too, which the returned verdict alone would not.
TEST_P(MainWindowKeyTest, RoutesKeyAsTheTableSays) {
    const KeyCase& c = GetParam();
    MainWindow window;
    std::vector<std::string> calls;
    if (c.answers.quickLook) window.showQuickLook = [&] { calls.push_back("quickLook"); return *c.answers.quickLook; };
    if (c.answers.keyPressed) {
        window.keyPressed = [&](const QString& text) {
            calls.push_back("key:" + text.toStdString());
            return *c.answers.keyPressed;
        };
    }
    if (c.answers.preferencesSet) window.openPreferences = [&] { calls.push_back("preferences"); };
    if (c.answers.closeWindow) window.closeWindow = [&] { calls.push_back("close"); return *c.answers.closeWindow; };
    if (c.answers.cancelSet) window.cancelOperation = [&] { calls.push_back("cancel"); };

    // Passed straight to the routing method rather than sent, so focus and event delivery have no
    // say in the result.
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
    EXPECT_EQ(window.routeKeyPress(event), c.consumed);
    EXPECT_EQ(calls, c.calls);
}

// Filled by position in the order of the fields above. A row with {true, true, true, false, true},
// for example, has every callback set but closeWindow declining.
const Answers kAll{true, true, true, true, true};

// The rows also fix the fallbacks. A declined Space is not offered to keyPressed, while a declined
// Escape goes on to cancelOperation and counts as consumed. Ctrl+comma is consumed even with no
// callback set. Text alone does not make a key typed: Ctrl+V, Backspace and Return carry control
// characters and are left alone, and Alt+X carries a plain "x". The last row has an unknown key
// code, so its text must be what decides.
INSTANTIATE_TEST_SUITE_P(
    Keys, MainWindowKeyTest,
    ::testing::Values(
        KeyCase{"SpaceOpensQuickLook", Qt::Key_Space, Qt::NoModifier, " ", kAll, true, {"quickLook"}},
        KeyCase{"SpaceQuickLookDeclines", Qt::Key_Space, Qt::NoModifier, " ", {false, true, true, true, true}, false,
                {"quickLook"}},
        KeyCase{"SpaceWithoutQuickLookNeverTyped", Qt::Key_Space, Qt::NoModifier, " ", {{}, true, true, true, true},
                false, {}},
        KeyCase{"CtrlCommaOpensPreferences", Qt::Key_Comma, Qt::ControlModifier, ",", kAll, true, {"preferences"}},
        KeyCase{"CtrlCommaSwallowedWithoutCallback", Qt::Key_Comma, Qt::ControlModifier, ",", {}, true, {}},
        KeyCase{"EscapeClosesMinimal", Qt::Key_Escape, Qt::NoModifier, "\x1b", kAll, true, {"close"}},
        KeyCase{"EscapeDeclinedCancels", Qt::Key_Escape, Qt::NoModifier, "\x1b", {true, true, true, false, true}, true,
                {"close", "cancel"}},
        KeyCase{"EscapeWithNothingPassesOn", Qt::Key_Escape, Qt::ShiftModifier, "\x1b", {}, false, {}},
        KeyCase{"LetterTyped", Qt::Key_A, Qt::NoModifier, "a", kAll, true, {"key:a"}},
        KeyCase{"ShiftedLetterTyped", Qt::Key_A, Qt::ShiftModifier, "A", kAll, true, {"key:A"}},
        KeyCase{"LetterDeclinedPassesOn", Qt::Key_B, Qt::NoModifier, "b", {true, false, true, true, true}, false,
                {"key:b"}},
        KeyCase{"CtrlVIsNoText", Qt::Key_V, Qt::ControlModifier, "\x16", kAll, false, {}},
        KeyCase{"AltXIsNoText", Qt::Key_X, Qt::AltModifier, "x", kAll, false, {}},
        KeyCase{"BackspaceIsNoText", Qt::Key_Backspace, Qt::NoModifier, "\b", kAll, false, {}},
        KeyCase{"ReturnIsNoText", Qt::Key_Return, Qt::NoModifier, "\r", kAll, false, {}},
        KeyCase{"ArrowIsNoText", Qt::Key_Left, Qt::NoModifier, "", kAll, false, {}},
        KeyCase{"NonAsciiLetterTyped", Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("é"), kAll, true,
                {"key:\xc3\xa9"}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The count must rise by exactly one for each event: a key routed both ahead of the field and
// again on its way up to the window would be counted twice.
TEST(MainWindowTest, KeysReachTheRoutingBeforeTheFocusedFieldOnce) {
    testsupport::testApplication<QApplication>();
    MainWindow window;
    auto* field = new QLineEdit(&window);
    int typed = 0;
    window.keyPressed = [&](const QString&) {
        ++typed;
        return false;
    };
    window.show();
    window.activateWindow();
    // QApplication reports a focus widget only while one of its windows is active, which the
    // assertion below depends on.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    QApplication::sendEvent(field, &press);
    EXPECT_EQ(typed, 1);
    EXPECT_EQ(field->text(), "q");  // declined, so the field typed it

    // The same window now claims the key, so the field's text must stay as the first key left it.
    window.keyPressed = [&](const QString&) {
        ++typed;
        return true;
    };
    QKeyEvent second(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, "w");
    QApplication::sendEvent(field, &second);
    EXPECT_EQ(typed, 2);
    EXPECT_EQ(field->text(), "q");  // consumed before the field saw it
}

TEST(MainWindowTest, KeysAreRoutedWhileTheApplicationDoesNotCountTheWindowActive) {
    // The X server can hand the window the keyboard before Qt counts it as active; the
    // keys then reach the window's focus widget and must still be routed.
    testsupport::testApplication<QApplication>();
    // Clears any window an earlier test left active, since the tests share one application.
    QApplication::setActiveWindow(nullptr);
    MainWindow window;
    auto* field = new QLineEdit(&window);
    int quickLooks = 0;
    window.showQuickLook = [&] {
        ++quickLooks;
        return true;
    };
    window.show();
    field->setFocus();
    // These two assertions pin down the state under test: the application has no focus widget, yet
    // the window remembers its own.
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(window.focusWidget(), field);

    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(field, &space);
    EXPECT_EQ(quickLooks, 1);
    // The callback claimed the space, so it was not typed into the field.
    EXPECT_EQ(field->text(), "");
}

// With a width of 580 the right-hand band is 6 pixels deep: x from 574 to 579 counts and 573 does
// not. Corners give both edges at once, and a point beyond the window, such as x = 600, gives
// none.
TEST(MainWindowTest, ItsEdgesResizeAndItsMiddleDoesNot) {
    testsupport::testApplication<QApplication>();
    MainWindow window;
    window.resize(580, 360);
    struct Case {
        QPoint at;
        Qt::Edges edges;
    };
    const Case cases[] = {
        {{290, 180}, {}},
        {{0, 180}, Qt::LeftEdge},
        {{579, 180}, Qt::RightEdge},
        {{574, 180}, Qt::RightEdge},
        {{573, 180}, {}},
        {{290, 0}, Qt::TopEdge},
        {{290, 359}, Qt::BottomEdge},
        {{2, 2}, Qt::LeftEdge | Qt::TopEdge},
        {{578, 358}, Qt::RightEdge | Qt::BottomEdge},
        {{578, 1}, Qt::RightEdge | Qt::TopEdge},
        {{600, 180}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window.resizeEdgesAt(c.at), c.edges) << c.at.x() << "," << c.at.y();
    }
}

TEST(MainWindowTest, APressOnAnEdgeOrTheBackgroundHandsTheWindowToTheWindowManager) {
    testsupport::testApplication<QApplication>();
    MainWindow window;
    auto* field = new QLineEdit(&window);
    field->setGeometry(20, 20, 300, 30);
    window.resize(580, 360);
    int moves = 0;
    // Counts hand-overs through the callback, so the test does not depend on the window manager
    // actually moving anything.
    window.willStartSystemMoveResize = [&] { ++moves; };
    window.show();
    // The native window exists once the widget has been shown, and the presses below are sent to
    // it.
    ASSERT_NE(window.windowHandle(), nullptr);
    struct Case {
        const char* name;
        QPoint at;
        bool handedOver;
    };
    // The field covers x from 20 to 319 and y from 20 to 49. So (578, 30) shares its row but lies
    // on the window's edge, (400, 200) is clear of both, and (100, 35) is inside the field.
    const Case cases[] = {
        {"right edge, over the field's row", {578, 30}, true},
        {"bottom edge", {300, 358}, true},
        {"background", {400, 200}, true},
        {"inside the field", {100, 35}, false},
    };
    for (const Case& c : cases) {
        const int before = moves;
        // As the window system delivers it: to the native window, which passes it on.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(c.at), window.mapToGlobal(QPointF(c.at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.windowHandle(), &press);
        // Ends the press before the next case; Qt otherwise keeps sending mouse events to the
        // widget that took the press.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(c.at), window.mapToGlobal(QPointF(c.at)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.windowHandle(), &release);
        EXPECT_EQ(moves - before, c.handedOver ? 1 : 0) << c.name;
    }
}

// The first expectation states the condition the other two rest on: with no compositing manager,
// the window must not ask for a translucent background.
TEST(MainWindowTest, OffscreenWindowIsOpaque) {
    testsupport::testApplication<QApplication>();
    MainWindow window;
    EXPECT_FALSE(desktop::compositingManagerRunning());
    EXPECT_FALSE(window.isTranslucent());
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
}

}  // namespace
}  // namespace glimmora
