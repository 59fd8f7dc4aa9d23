/*
 * Passes over remote URLs, plain files and missing paths, so a file listed before a folder is no
 * obstacle.
 */
#include "platform/tray/TrayIcon.h"

#include <QFileInfo>

namespace glimmora::tray {

std::optional<QString> firstFolderPath(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir()) return path;
    }
    return std::nullopt;
}

}  // namespace glimmora::tray
