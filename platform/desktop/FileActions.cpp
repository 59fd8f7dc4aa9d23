/*
 * Hands files to the desktop through URLs, the clipboard and D-Bus. Paths are made absolute and
 * normalised first, since the receiving program has its own working directory. Revealing a file
 * has two routes to the folder fallback: directly when there is no session bus, or later from the
 * event loop when the file manager's answer is an error. Copying wraps the contents built by
 * fileMimeData().
 */
#include "platform/desktop/FileActions.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

namespace glimmora::desktop {

namespace {

// Purely textual after the current directory is prepended: "/a/./b//c.png" becomes "/a/b/c.png",
// and symbolic links are not resolved.
std::filesystem::path absolutePath(const std::filesystem::path& file) {
    return std::filesystem::absolute(file).lexically_normal();
}

QUrl fileUrl(const std::filesystem::path& file) { return QUrl::fromLocalFile(QString::fromStdString(absolutePath(file).string())); }

void openContainingFolder(const std::filesystem::path& file,
                          const std::function<void(const std::filesystem::path& folder)>& openFolder) {
    // Made absolute before taking the parent, because the parent of a bare "shot.png" would be an
    // empty path.
    const std::filesystem::path folder = absolutePath(file).parent_path();
    if (openFolder) {
        openFolder(folder);
    } else {
        QDesktopServices::openUrl(fileUrl(folder));
    }
}

}  // namespace

void openFile(const std::filesystem::path& file) { QDesktopServices::openUrl(fileUrl(file)); }

void revealFile(const std::filesystem::path& file,
                          std::function<void(const std::filesystem::path& folder)> openFolder) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                           QStringLiteral("/org/freedesktop/FileManager1"),
                                           QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{fileUrl(file).toString(QUrl::FullyEncoded)} << QString();
        // A file manager that is being started by the bus may take a while; only an error
        // (nobody provides the service, or it failed) means it will not show the file. A
        // timeout is no error of the file manager's: it may still come up, so nothing else
        // is opened then.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 25000));
        // The handler runs after revealFile() has returned, so file and openFolder are captured by
        // value; references would dangle.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [file, openFolder](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<> reply = *w;
            if (reply.isError() && reply.error().type() != QDBusError::Timeout &&
                reply.error().type() != QDBusError::NoReply) {
                openContainingFolder(file, openFolder);
            }
            w->deleteLater();
        });
        return;
    }
    openContainingFolder(file, openFolder);
}

void copyFile(const std::filesystem::path& file) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setMimeData(fileMimeData(file).release());  // the clipboard takes ownership
    }
}

std::unique_ptr<QMimeData> fileMimeData(const std::filesystem::path& file) {
    auto data = std::make_unique<QMimeData>();
    const QUrl url = fileUrl(file);
    data->setUrls({url});
    const QByteArray encoded = url.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), QByteArray("copy\n") + encoded);
    data->setText(QString::fromStdString(absolutePath(file).string()));
    return data;
}

}  // namespace glimmora::desktop
