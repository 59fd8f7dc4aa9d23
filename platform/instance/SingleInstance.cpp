/*
 * Makes one process the running instance and lets later launches reach it. Both sides choose
 * between the session bus and the local socket by the same test, usesBus(), so a launch and the
 * instance it looks for must see the same address and bus state to meet. The asking side sends one
 * request and maps the reply to an ActivationResult. The owning side keeps either a bus object or
 * a local server, and holding one of them is what makes it primary.
 */
#include "platform/instance/SingleInstance.h"

#include <utility>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

#include "platform/instance/ApplicationObject.h"
#include "platform/instance/LocalActivation.h"

namespace glimmora::instance {

namespace {

// Asking again with the same name gives the same connection, which is how the destructor reaches
// the one the constructor registered on.
QDBusConnection busFor(const InstanceAddress& address) {
    if (address.busConnectionName.isEmpty()) {
        return QDBusConnection::sessionBus();
    }
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, address.busConnectionName);
}

bool usesBus(const InstanceAddress& address, const QDBusConnection& bus) {
    return address.channel == InstanceChannel::automatic && bus.isConnected();
}

}  // namespace

// Unset and empty variables are both left out, so a key in the map always has a value.
QVariantMap SingleInstance::launchPlatformData() {
    QVariantMap data;
    const QString startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!startupId.isEmpty()) {
        data.insert(QStringLiteral("desktop-startup-id"), startupId);
    }
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty()) {
        data.insert(QStringLiteral("activation-token"), token);
    }
    return data;
}

bool SingleInstance::activateRunningInstance() {
    return activateRunningInstance(InstanceAddress{});
}

// False covers both noInstance and noAnswer; a caller that must tell them apart uses
// askRunningInstance().
bool SingleInstance::activateRunningInstance(const InstanceAddress& address) {
    return askRunningInstance(launchPlatformData(), address) == ActivationResult::activated;
}

ActivationResult SingleInstance::askRunningInstance(const QVariantMap& platformData, const InstanceAddress& address) {
    const QDBusConnection bus = busFor(address);
    if (!usesBus(address, bus)) {
        return requestLocalActivation(address.socketPath, platformData);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(address.busName, address.objectPath,
                                                       QStringLiteral("org.freedesktop.Application"),
                                                       QStringLiteral("Activate"));
    // Asking must not start a new instance through bus activation: that is the caller's job.
    call.setAutoStartService(false);
    call << platformData;
    // Blocks without running an event loop. A timeout also comes back as a message, of error type,
    // so it falls through to the name checks below and ends as noAnswer.
    const QDBusMessage reply = bus.call(call, QDBus::Block, address.answerTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return ActivationResult::activated;
    // Only a name nobody owns means there is no instance; anything else (no reply in time,
    // a failing or foreign owner) is an instance we cannot reach.
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return ActivationResult::noInstance;
    }
    return ActivationResult::noAnswer;
}

// Adapts a callback that takes no data. The wrapping lambda is never empty itself, so the check
// for an empty onActivate has to sit inside it.
SingleInstance::SingleInstance(std::function<void()> onActivate, InstanceAddress address)
    : SingleInstance(
          [onActivate = std::move(onActivate)](const QVariantMap&) {
              if (onActivate) onActivate();
          },
          std::move(address)) {}

SingleInstance::SingleInstance(std::function<void(const QVariantMap& platformData)> onActivate,
                               InstanceAddress address)
    : address_(std::move(address)) {
    QDBusConnection bus = busFor(address_);
    if (!usesBus(address_, bus)) {
        // The server is kept only if it listens; otherwise it is destroyed here and isPrimary()
        // stays false.
        auto server = std::make_unique<LocalActivationServer>(address_.socketPath, onActivate);
        if (server->isListening()) {
            localServer_ = std::move(server);
        }
        return;
    }
    auto object = std::make_unique<ApplicationObject>(std::move(onActivate));
    // The object is exported before the name is claimed, so a launch that finds the name owned
    // also finds something to call.
    if (!bus.registerObject(address_.objectPath, object.get(), QDBusConnection::ExportAllSlots)) {
        return;
    }
    // Not queued: while another process holds the name, this one is not the instance.
    const auto reply = bus.interface()->registerService(address_.busName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    // Losing the name takes the export back too. busObject_ is set only once both steps have
    // succeeded, so the destructor never releases a name this process does not own.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(address_.objectPath);
        return;
    }
    busObject_ = std::move(object);
}

// The name goes first: a launch asking from then on is told that nobody owns it and gets
// noInstance, instead of reaching a name without its object. A local server needs no step here, as
// its pointer destroys it.
SingleInstance::~SingleInstance() {
    if (busObject_) {
        QDBusConnection bus = busFor(address_);
        bus.interface()->unregisterService(address_.busName);
        bus.unregisterObject(address_.objectPath);
    }
}

// At most one of the two is set, since the constructor takes either the socket path or the bus
// path.
bool SingleInstance::isPrimary() const {
    return busObject_ != nullptr || localServer_ != nullptr;
}

bool SingleInstance::isOnSessionBus() const {
    return busObject_ != nullptr;
}

}  // namespace glimmora::instance
