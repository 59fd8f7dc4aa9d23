#pragma once
// The single-instance channel for sessions without a session bus: a local socket per user.
// A second launch connects, sends "activate" and waits for "ok"; a socket file that no
// server answers on is left over from a process that died and is replaced.
#include <functional>
#include <memory>

#include <QString>
#include <QVariantMap>

#include "platform/instance/ActivationResult.h"

class QLocalServer;

namespace glimmora::instance {

class LocalActivationServer {
public:
    // Listens on socketPath unless a live server already does; onActivate runs on the
    // constructing thread's event loop for every activation request.
    // onActivate gets the request's platform data (startup id, activation token).
    LocalActivationServer(QString socketPath, std::function<void(const QVariantMap& platformData)> onActivate);
    ~LocalActivationServer();
    LocalActivationServer(const LocalActivationServer&) = delete;
    LocalActivationServer& operator=(const LocalActivationServer&) = delete;

    bool isListening() const;

private:
    void acceptPending();

    std::function<void(const QVariantMap& platformData)> onActivate_;
    std::unique_ptr<QLocalServer> server_;
};

// Asks the server on socketPath to activate its instance. Blocks for a few seconds at
// most; needs no event loop.
// platformData goes with the request (texts with tabs or line breaks are left out).
ActivationResult requestLocalActivation(const QString& socketPath, const QVariantMap& platformData = {});

}  // namespace glimmora::instance
