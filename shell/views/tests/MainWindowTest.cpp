#include "shell/views/MainWindow.h"

#include "platform/desktop/CompositingManager.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QKeyEvent>
#include <QLineEdit>

#include "shell/views/tests/ViewsTestSupport.h"

namespace glimmora {
namespace {

// What the controller's callbacks answer; absent means the callback is not set.
struct Answers {
    std::optional<bool> quickLook;
    std::optional<bool> keyPressed;
    bool preferencesSet = false;
    std::optional<bool> closeWindow;
    bool cancelSet = false;
};

struct KeyCase {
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
    void SetUp() override { testsupport::testApplication<QApplication>(); }
};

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

    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
    EXPECT_EQ(window.routeKeyPress(event), c.consumed);
    EXPECT_EQ(calls, c.calls);
}

const Answers kAll{true, true, true, true, true};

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
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    QApplication::sendEvent(field, &press);
    EXPECT_EQ(typed, 1);
    EXPECT_EQ(field->text(), "q");  // declined, so the field typed it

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
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(window.focusWidget(), field);

    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(field, &space);
    EXPECT_EQ(quickLooks, 1);
    EXPECT_EQ(field->text(), "");
}

TEST(MainWindowTest, OffscreenWindowIsOpaque) {
    testsupport::testApplication<QApplication>();
    MainWindow window;
    EXPECT_FALSE(desktop::compositingManagerRunning());
    EXPECT_FALSE(window.isTranslucent());
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
}

}  // namespace
}  // namespace glimmora
