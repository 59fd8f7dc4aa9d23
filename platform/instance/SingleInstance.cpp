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

constexpr int kCallTimeoutMs = 5000;

QDBusConnection busFor(const InstanceAddress& address) {
    if (address.busConnectionName.isEmpty()) {
        return QDBusConnection::sessionBus();
    }
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, address.busConnectionName);
}

bool usesBus(const InstanceAddress& address, const QDBusConnection& bus) {
    return address.channel == InstanceChannel::automatic && bus.isConnected();
}

// What the launcher handed us to pass on, so that the running instance may take focus.
QVariantMap platformData() {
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

}  // namespace

bool SingleInstance::activateRunningInstance() {
    return activateRunningInstance(InstanceAddress{});
}

bool SingleInstance::activateRunningInstance(const InstanceAddress& address) {
    const QDBusConnection bus = busFor(address);
    if (!usesBus(address, bus)) {
        return requestLocalActivation(address.socketPath);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(address.busName, address.objectPath,
                                                       QStringLiteral("org.freedesktop.Application"),
                                                       QStringLiteral("Activate"));
    // Asking must not start a new instance through bus activation: that is the caller's job.
    call.setAutoStartService(false);
    call << platformData();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

SingleInstance::SingleInstance(std::function<void()> onActivate, InstanceAddress address)
    : address_(std::move(address)) {
    QDBusConnection bus = busFor(address_);
    if (!usesBus(address_, bus)) {
        auto server = std::make_unique<LocalActivationServer>(address_.socketPath, std::move(onActivate));
        if (server->isListening()) {
            localServer_ = std::move(server);
        }
        return;
    }
    auto object = std::make_unique<ApplicationObject>(std::move(onActivate));
    if (!bus.registerObject(address_.objectPath, object.get(), QDBusConnection::ExportAllSlots)) {
        return;
    }
    // Not queued: while another process holds the name, this one is not the instance.
    const auto reply = bus.interface()->registerService(address_.busName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(address_.objectPath);
        return;
    }
    busObject_ = std::move(object);
}

SingleInstance::~SingleInstance() {
    if (busObject_) {
        QDBusConnection bus = busFor(address_);
        bus.interface()->unregisterService(address_.busName);
        bus.unregisterObject(address_.objectPath);
    }
}

bool SingleInstance::isPrimary() const {
    return busObject_ != nullptr || localServer_ != nullptr;
}

bool SingleInstance::isOnSessionBus() const {
    return busObject_ != nullptr;
}

}  // namespace glimmora::instance
