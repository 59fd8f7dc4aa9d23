#include "platform/instance/LocalActivation.h"

#include <optional>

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
// "activate", then the launch's platform data as tab-separated key=value fields.
const QByteArray kRequest = QByteArrayLiteral("activate");
// The longest request line taken; anything longer is no request of ours.
constexpr qint64 kMaximumRequest = 4096;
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

// The request line for platformData; fields whose text could break the line are left out.
QByteArray requestLine(const QVariantMap& platformData) {
    QByteArray line = kRequest;
    for (auto it = platformData.begin(); it != platformData.end(); ++it) {
        const QByteArray key = it.key().toUtf8();
        const QByteArray value = it.value().toString().toUtf8();
        if (key.isEmpty() || key.contains('=') || key.contains('\t') || key.contains('\n') || value.contains('\t') ||
            value.contains('\n')) {
            continue;
        }
        line += '\t' + key + '=' + value;
    }
    return line + '\n';
}

std::optional<QVariantMap> parseRequest(const QByteArray& line) {
    if (!line.endsWith('\n')) return std::nullopt;
    const QList<QByteArray> fields = line.chopped(1).split('\t');
    if (fields.front() != kRequest) return std::nullopt;
    QVariantMap data;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const qsizetype equals = fields[i].indexOf('=');
        if (equals <= 0) return std::nullopt;
        data.insert(QString::fromUtf8(fields[i].left(equals)), QString::fromUtf8(fields[i].mid(equals + 1)));
    }
    return data;
}

}  // namespace

LocalActivationServer::LocalActivationServer(QString socketPath,
                                             std::function<void(const QVariantMap& platformData)> onActivate)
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
                if (socket->bytesAvailable() > kMaximumRequest) {
                    socket->abort();
                }
                return;
            }
            const QByteArray line = socket->readLine(kMaximumRequest + 1);
            const std::optional<QVariantMap> platformData = parseRequest(line);
            if (!platformData) {
                socket->abort();
                return;
            }
            socket->write(kReply);
            socket->flush();
            socket->disconnectFromServer();
            if (onActivate_) {
                onActivate_(*platformData);
            }
        });
    }
}

ActivationResult requestLocalActivation(const QString& socketPath, const QVariantMap& platformData) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return ActivationResult::noInstance;
    }
    socket.write(requestLine(platformData));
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
