// The StatusNotifierItem fallback: the host's activation is the click, its context request
// the right click, and the icon is painted by whoever draws it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QSystemTrayIcon>

#include <vector>

#include "platform/tray/QtSystemTrayIcon.h"
#include "testsupport/TestApplication.h"

namespace glimmora::tray {
namespace {

// Initialised before main runs the tests, because QSystemTrayIcon needs an application object; the
// variable exists for that side effect alone.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

using Type = TrayMouseEvent::Type;

TEST(QtSystemTrayIconTest, ActivationIsAClickAndTheContextRequestARightClick) {
    QtSystemTrayIcon icon;
    std::vector<Type> events;
    icon.setHandlers({[&](const TrayMouseEvent& e) { events.push_back(e.type); }, {}});
    EXPECT_FALSE(icon.lastActivationPoint().has_value());

    // Emitting Qt's own signal stands in for the host, so the test needs no running tray. One
    // activation must arrive as a whole click, press before release.
    emit icon.systemTrayIcon().activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(events, (std::vector<Type>{Type::leftDown, Type::leftUp}));
    EXPECT_TRUE(icon.lastActivationPoint().has_value());

    events.clear();
    emit icon.systemTrayIcon().activated(QSystemTrayIcon::Context);
    EXPECT_EQ(events, (std::vector<Type>{Type::rightDown, Type::rightUp}));

    // Cleared first, so that the check below sees the middle click alone, which must reach no
    // handler.
    events.clear();
    emit icon.systemTrayIcon().activated(QSystemTrayIcon::MiddleClick);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(icon.supportsDrag());
    EXPECT_FALSE(icon.leftButtonHeld());
}

TEST(QtSystemTrayIconTest, EachUpdatePaintsTheIconAnew) {
    QtSystemTrayIcon icon;
    int paints = 0;
    // Counting calls here shows who triggers painting: setting the painter must not, and the two
    // updates must paint once each.
    icon.setPainter([&](QPainter& painter, const QRectF& rect, const TrayPalette& palette) {
        ++paints;
        EXPECT_EQ(rect, QRectF(0, 0, 22, 22));
        painter.fillRect(rect, palette.foreground);
    });
    icon.update();
    icon.update();
    // No event loop runs between the updates and this check, so painting has to happen inside
    // update() itself.
    EXPECT_EQ(paints, 2);
    EXPECT_FALSE(icon.systemTrayIcon().icon().isNull());
    icon.setToolTip(QStringLiteral("Right click to open the menu."));
    EXPECT_EQ(icon.systemTrayIcon().toolTip(), QStringLiteral("Right click to open the menu."));
}

}  // namespace
}  // namespace glimmora::tray
