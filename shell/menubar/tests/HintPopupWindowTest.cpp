// The hint windows: our pictures at their sizes, and windows that never take the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSvgRenderer>

#include "shell/menubar/HintPopupWindow.h"
#include "testsupport/TestApplication.h"

namespace glimmora {
namespace {

// Makes real hint windows and checks that picture, window and widget sizes agree, and that a
// window goes through fadeIn, fadeOut and orderOut without becoming active.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

TEST(HintPopupWindowTest, PicturesAreOursAtTheirSizes) {
    struct Case {
        HintKind kind;
        const char* file;
        QSize size;
    };
    const Case cases[] = {
        {HintKind::folderAdded, "addedNotification.svg", {119, 35}},
        {HintKind::dragFromIcon, "dragFromIcon.svg", {303, 35}},
        {HintKind::controlGrab, "controlGrab.svg", {337, 35}},
    };
    for (const Case& c : cases) {
        QSvgRenderer picture(QStringLiteral(":/glimmora/hints/") + QLatin1String(c.file));
        // An unreadable picture ends the test here, since its default size would say nothing.
        ASSERT_TRUE(picture.isValid()) << c.file;
        EXPECT_EQ(picture.defaultSize(), c.size) << c.file;
        const auto window = HintPopupWindow::make(c.kind);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->size(), c.size);
        // The qualified call goes past the window's own size() to the widget's, so the two can't
        // drift apart unnoticed.
        EXPECT_EQ(window->QWidget::size(), c.size);
    }
}

TEST(HintPopupWindowTest, NeverTakesTheFocus) {
    const auto window = HintPopupWindow::make(HintKind::folderAdded);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(window->windowType(), Qt::ToolTip);
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->focusPolicy(), Qt::NoFocus);
    window->fadeIn(QPoint(40, 30));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), QPoint(40, 30));
    EXPECT_FALSE(window->isActiveWindow());
    // Visibility is checked after orderOut, the call that has to hide the window; fadeOut alone is
    // not tested for that.
    window->fadeOut();
    window->orderOut();
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace glimmora
