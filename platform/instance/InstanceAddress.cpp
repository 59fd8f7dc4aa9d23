/*
 * Picks the socket path. A runtime folder that is relative or missing is passed over, and user
 * 1000 then gets glimmora-instance-1000 in the temporary folder.
 */
#include "platform/instance/InstanceAddress.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>

namespace glimmora::instance {

QString InstanceAddress::defaultSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isAbsolute() && QFileInfo(runtime).isDir()) {
        return QDir(runtime).filePath(QStringLiteral("glimmora-instance"));
    }
    return QDir(QDir::tempPath()).filePath(QStringLiteral("glimmora-instance-%1").arg(::getuid()));
}

}  // namespace glimmora::instance
