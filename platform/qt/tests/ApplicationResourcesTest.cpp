// The application's own desktop entry and icon, as the desktop will read them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QString>
#include <QSvgRenderer>

#include "testsupport/TestApplication.h"

namespace glimmora::qt {
namespace {

[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

// The files are read from the source tree, so the macro must expand to a string literal that can
// join with the path.
const QString kResources = QStringLiteral(GLIMMORA_SOURCE_DIR "/resources/");

TEST(ApplicationResourcesTest, IconIsAValidSvg) {
    testsupport::testApplication();
    QSvgRenderer icon(kResources + QStringLiteral("icons/glimmora.svg"));
    ASSERT_TRUE(icon.isValid());
    EXPECT_EQ(icon.defaultSize(), QSize(128, 128));
}

TEST(ApplicationResourcesTest, DesktopEntryNamesTheApplication) {
    QFile file(kResources + QStringLiteral("glimmora.desktop"));
    // Text mode turns CRLF into a plain newline, so the patterns below match either line ending.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    ASSERT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    for (const char* line : {"Type=Application", "Name=Glimmora", "Exec=glimmora", "Icon=glimmora",
                             "Categories=Utility;Graphics;", "StartupNotify=false"}) {
        // The newlines on both sides demand a whole line: neither TryExec=glimmora nor
        // Exec=glimmora %U passes for Exec=glimmora. An entry on the last line therefore needs a
        // trailing newline too.
        EXPECT_TRUE(text.contains(QStringLiteral("\n%1\n").arg(QLatin1String(line)))) << line;
    }
    // Only the key is checked, whatever its text; a translated Comment[de]= alone does not match.
    EXPECT_TRUE(text.contains(QStringLiteral("\nComment=")));
    EXPECT_FALSE(text.contains(QStringLiteral("DBusActivatable")));
}

TEST(ApplicationResourcesTest, ResourceFileListsTheIconAndTheEntry) {
    QFile file(kResources + QStringLiteral("resources.qrc"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    // The element must match exactly, so an entry with an alias attribute would fail.
    EXPECT_TRUE(text.contains(QStringLiteral("<file>icons/glimmora.svg</file>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<file>glimmora.desktop</file>")));
}

}  // namespace
}  // namespace glimmora::qt
