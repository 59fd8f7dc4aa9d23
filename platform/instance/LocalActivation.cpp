#include "platform/instance/LocalActivation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <QByteArray>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace glimmora::instance {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kReplyTimeoutMs = 5000;
// A client that does not finish its request in this time is dropped.
constexpr int kRequestTimeoutMs = 5000;
const QByteArray kRequest = QByteArrayLiteral("activate\n");
const QByteArray kReply = QByteArrayLiteral("ok\n");

// Serializes the check for a live server, the removal of a stale socket file and the
// listen, between launches that race; held only while the server is being set up.
class SetupLock {
public:
    explicit SetupLock(const QString& socketPath) {
        const QByteArray path = QFile::encodeName(socketPath + QStringLiteral(".lock"));
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~SetupLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SetupLock(const SetupLock&) = delete;
    SetupLock& operator=(const SetupLock&) = delete;

private:
    int fd_ = -1;
};

bool serverAnswers(const QString& socketPath) {
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    const bool connected = probe.waitForConnected(kConnectTimeoutMs);
    probe.abort();
    return connected;
}

}  // namespace

LocalActivationServer::LocalActivationServer(QString socketPath, std::function<void()> onActivate)
    : onActivate_(std::move(onActivate)) {
    SetupLock lock(socketPath);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Look before listening: with access options, listen() replaces whatever socket file
    // is there, a live one included.
    if (serverAnswers(socketPath)) {
        return;
    }
    QLocalServer::removeServer(socketPath);
    if (!server->listen(socketPath)) {
        return;
    }
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [this] { acceptPending(); });
    server_ = std::move(server);
}

LocalActivationServer::~LocalActivationServer() = default;

bool LocalActivationServer::isListening() const {
    return server_ && server_->isListening();
}

void LocalActivationServer::acceptPending() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The socket is a child of the server and goes with it at the latest.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kRequest.size()) {
                    socket->abort();
                }
                return;
            }
            const QByteArray line = socket->readLine();
            if (line != kRequest) {
                socket->abort();
                return;
            }
            socket->write(kReply);
            socket->flush();
            socket->disconnectFromServer();
            if (onActivate_) {
                onActivate_();
            }
        });
    }
}

ActivationResult requestLocalActivation(const QString& socketPath) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return ActivationResult::noInstance;
    }
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(kReplyTimeoutMs)) {
        return ActivationResult::noAnswer;
    }
    QByteArray reply;
    while (!reply.endsWith('\n') && reply.size() < kReply.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kReplyTimeoutMs)) {
            break;
        }
        reply += socket.read(kReply.size() - reply.size());
    }
    return reply == kReply ? ActivationResult::activated : ActivationResult::noAnswer;
}

}  // namespace glimmora::instance
