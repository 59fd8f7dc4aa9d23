#include "platform/desktop/FileActions.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

namespace glimmora::desktop {

namespace {

QUrl fileUrl(const std::filesystem::path& file) {
    return QUrl::fromLocalFile(QString::fromStdString(std::filesystem::absolute(file).lexically_normal().string()));
}

}  // namespace

void openFile(const std::filesystem::path& file) { QDesktopServices::openUrl(fileUrl(file)); }

void revealFile(const std::filesystem::path& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                           QStringLiteral("/org/freedesktop/FileManager1"),
                                           QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{fileUrl(file).toString(QUrl::FullyEncoded)} << QString();
        // Short timeout: with no file manager the bus answers at once with an error, and a
        // slow one must not freeze the window.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    QDesktopServices::openUrl(fileUrl(std::filesystem::absolute(file).parent_path()));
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
    data->setText(QString::fromUtf8(encoded));
    return data;
}

}  // namespace glimmora::desktop
