/*
 * Checks what copying a screenshot offers to other programs: the formats built from a path, and
 * the file's URL on the real clipboard.
 */
#include "shell/app/ScreenshotFileActions.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "shell/app/GlimmoraApplication.h"
#include "testsupport/TestApplication.h"

namespace glimmora {
namespace {

// The application's own class, so the tests see what the application does.
[[maybe_unused]] const bool application = testsupport::installTestApplication<GlimmoraApplication>();

TEST(ScreenshotFileActionsTest, TheClipboardGetsTheFileAsFileManagersCopyIt) {
    const auto data = screenshotFileMimeData("/home/ann/Shots/Screen Shot 1.png");
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front().toLocalFile(), QStringLiteral("/home/ann/Shots/Screen Shot 1.png"));
    // The operation comes first and the URL on the next line, with the space encoded as %20.
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///home/ann/Shots/Screen%20Shot%201.png"));
    // The format ends its lines with a line break, which is trimmed before comparing.
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")).trimmed(),
              QByteArray("file:///home/ann/Shots/Screen%20Shot%201.png"));
    EXPECT_EQ(data->text(), QStringLiteral("file:///home/ann/Shots/Screen%20Shot%201.png"));
}

TEST(ScreenshotFileActionsTest, ARelativePathIsMadeAbsolute) {
    // A relative path would mean nothing to a program with another working directory.
    const auto data = screenshotFileMimeData("shot.png");
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_TRUE(QDir::isAbsolutePath(data->urls().front().toLocalFile()));
}

TEST(ScreenshotFileActionsTest, CopyReplacesTheClipboard) {
    // The clipboard needs an application object, which the tests above do without.
    testsupport::testApplication<QApplication>();
    copyScreenshotFile("/tmp/a.png");
    // The clipboard owns this data, so it is not deleted here.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front().toLocalFile(), QStringLiteral("/tmp/a.png"));
}

}  // namespace
}  // namespace glimmora
