/*
 * Checks what the application object sets up for Qt as a whole: name, version, icon and staying
 * alive without windows.
 */
#include "shell/app/GlimmoraApplication.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QRegularExpression>

#include "testsupport/TestApplication.h"

namespace glimmora {
namespace {

[[maybe_unused]] const bool application = testsupport::installTestApplication<GlimmoraApplication>();

TEST(GlimmoraApplicationTest, QtKnowsTheApplicationsNameVersionAndIcon) {
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Glimmora"));
    // Anchored at both ends: 1.2.3 matches, 1.2 or 1.2.3-rc does not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(QCoreApplication::applicationVersion()).hasMatch())
        << QCoreApplication::applicationVersion().toStdString();
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull()) << "the icon compiled into the program";
    // An icon can be non-null and still have nothing to draw, so one size is rendered.
    EXPECT_FALSE(icon.pixmap(QSize(64, 64)).isNull());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

}  // namespace
}  // namespace glimmora
