// Which part of a drop on the tray icon counts as the dropped folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>

#include "platform/tray/TrayIcon.h"
#include "testsupport/TestSupport.h"

namespace glimmora::tray {
namespace {

TEST(FirstFolderPathTest, TakesTheFirstLocalFolderOfTheDrop) {
    testsupport::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    QDir(root).mkpath(QStringLiteral("one"));
    QDir(root).mkpath(QStringLiteral("two"));
    // The file has to exist on disk, so that it is passed over for not being a folder and not for
    // being absent.
    QFile file(root + QStringLiteral("/picture.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QUrl picture = QUrl::fromLocalFile(root + QStringLiteral("/picture.png"));
    const QUrl one = QUrl::fromLocalFile(root + QStringLiteral("/one"));
    const QUrl two = QUrl::fromLocalFile(root + QStringLiteral("/two"));

    struct Case {
        const char* name;
        QList<QUrl> urls;
        std::optional<QString> folder;
    };
    // "two" comes before "one" in the mixed drop, against both the alphabet and the order of
    // creation, so a pass there proves that the order of the drop decides. The vanished folder
    // shows that a local path must exist, and the web address that a trailing slash is not enough.
    const Case cases[] = {
        {"a folder", {one}, one.toLocalFile()},
        {"files before folders", {picture, two, one}, two.toLocalFile()},
        {"files only", {picture}, std::nullopt},
        {"a folder that is gone", {QUrl::fromLocalFile(root + QStringLiteral("/gone"))}, std::nullopt},
        {"web addresses", {QUrl(QStringLiteral("https://example.org/folder/"))}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    // The case name is printed on failure, since all cases share this one line.
    for (const Case& c : cases) EXPECT_EQ(firstFolderPath(c.urls), c.folder) << c.name;
}

}  // namespace
}  // namespace glimmora::tray
