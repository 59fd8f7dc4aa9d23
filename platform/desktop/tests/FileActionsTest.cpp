#include "platform/desktop/FileActions.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "testsupport/TestApplication.h"

namespace glimmora::desktop {
namespace {

[[maybe_unused]] const bool application = testsupport::installTestApplication<QGuiApplication>();

TEST(FileActionsTest, TheClipboardGetsTheFileAsFileManagersCopyIt) {
    const auto data = fileMimeData("/home/ann/Shots/Screen Shot 1.png");
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front().toLocalFile(), QStringLiteral("/home/ann/Shots/Screen Shot 1.png"));
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///home/ann/Shots/Screen%20Shot%201.png"));
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")).trimmed(),
              QByteArray("file:///home/ann/Shots/Screen%20Shot%201.png"));
    EXPECT_EQ(data->text(), QStringLiteral("file:///home/ann/Shots/Screen%20Shot%201.png"));
}

TEST(FileActionsTest, ARelativePathIsMadeAbsolute) {
    const auto data = fileMimeData("shot.png");
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_TRUE(QDir::isAbsolutePath(data->urls().front().toLocalFile()));
}

TEST(FileActionsTest, CopyReplacesTheClipboard) {
    testsupport::testApplication<QGuiApplication>();
    copyFile("/tmp/a.png");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front().toLocalFile(), QStringLiteral("/tmp/a.png"));
}

}  // namespace
}  // namespace glimmora::desktop
