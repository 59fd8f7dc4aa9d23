#pragma once
// Glimmora runs once per session. The first process owns "com.korvane.Glimmora" on the
// session bus and exports org.freedesktop.Application at "/com/korvane/Glimmora"; a later
// launch calls Activate on it and exits, which stands in for the reopen event Linux does
// not have. Without a session bus a per-user local socket does the same job.
//
// Start-up (an instance that holds the address but does not answer is never replaced:
// the launch reports it and ends):
//     const QVariantMap launch = SingleInstance::launchPlatformData();  // before QApplication
//     ... QApplication ...
//     switch (SingleInstance::askRunningInstance(launch)) { activated: return 0; noAnswer: return 1; }
//     SingleInstance instance([&](const QVariantMap& data) { showSearchWindow(data); });
//     if (!instance.isPrimary()) -> ask again: activated ends with 0, anything else with 1
// (the second ask covers two launches racing between the first one and registering).
#include <functional>
#include <memory>

#include <QVariantMap>

#include "platform/instance/ActivationResult.h"
#include "platform/instance/InstanceAddress.h"

namespace glimmora::instance {

class ApplicationObject;
class LocalActivationServer;

class SingleInstance {
public:
    // Asks the instance at address (by default the application's own) to come forward;
    // true when one exists and confirmed within address.answerTimeoutMs. Blocks that long at most and needs no
    // running event loop, but must not be called on the thread of a SingleInstance at the
    // same address (that thread could not answer).
    static bool activateRunningInstance();
    static bool activateRunningInstance(const InstanceAddress& address);
    // The same, telling why it did not come forward, and passing platformData on
    // (org.freedesktop.Application's platform data; the local socket carries it too).
    static ActivationResult askRunningInstance(const QVariantMap& platformData, const InstanceAddress& address = {});

    // What the launcher handed this process to pass on so that the running instance may
    // take the focus: "desktop-startup-id" (DESKTOP_STARTUP_ID) and "activation-token"
    // (XDG_ACTIVATION_TOKEN). Read it before the QApplication exists: Qt takes both out of
    // the environment.
    static QVariantMap launchPlatformData();

    // Registers this process as the running instance at address. onActivate runs on the
    // constructing thread (which needs a Qt event loop) each time another launch asks.
    // Registration fails when another process holds the address: see isPrimary().
    explicit SingleInstance(std::function<void()> onActivate, InstanceAddress address = {});
    // onActivate gets the request's platform data.
    explicit SingleInstance(std::function<void(const QVariantMap& platformData)> onActivate,
                            InstanceAddress address = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now owns the address.
    bool isPrimary() const;
    // True when it owns it through the session bus (false: the local socket, or not at all).
    bool isOnSessionBus() const;

private:
    InstanceAddress address_;
    std::unique_ptr<ApplicationObject> busObject_;
    std::unique_ptr<LocalActivationServer> localServer_;
};

}  // namespace glimmora::instance
