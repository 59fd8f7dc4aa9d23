#pragma once
// Where the running Glimmora of this user's session can be found.
#include <QString>

namespace glimmora::instance {

enum class InstanceChannel {
    // The session bus when there is one, else the local socket.
    automatic,
    // Only the local socket, even when a session bus runs.
    localSocket,
};

struct InstanceAddress {
    // The well-known name owned on the session bus, and the object that implements
    // org.freedesktop.Application under it.
    QString busName = QStringLiteral("com.korvane.Glimmora");
    QString objectPath = QStringLiteral("/com/korvane/Glimmora");
    // The session-bus connection to use: empty for the process's shared one, else a
    // connection of its own opened under this name.
    QString busConnectionName;
    // The socket file used without a session bus; per user.
    QString socketPath = defaultSocketPath();
    InstanceChannel channel = InstanceChannel::automatic;
    // How long a launch waits for the running instance to confirm over the bus.
    int answerTimeoutMs = 5000;

    // $XDG_RUNTIME_DIR/glimmora-instance when that folder is set, else a name that holds
    // the user id in the temporary folder.
    static QString defaultSocketPath();
};

}  // namespace glimmora::instance
