#pragma once
// Glimmora runs once per session. The first process owns "com.korvane.Glimmora" on the
// session bus and exports org.freedesktop.Application at "/com/korvane/Glimmora"; a later
// launch calls Activate on it and exits, which stands in for the reopen event Linux does
// not have. Without a session bus a per-user local socket does the same job.
//
// Start-up:
//     if (SingleInstance::activateRunningInstance()) return 0;
//     SingleInstance instance([&] { showSearchWindow(); });
//     if (!instance.isPrimary() && SingleInstance::activateRunningInstance()) return 0;
// (the second check covers two launches racing between the first check and registering).
#include <functional>
#include <memory>

#include "platform/instance/InstanceAddress.h"

namespace glimmora::instance {

class ApplicationObject;
class LocalActivationServer;

class SingleInstance {
public:
    // Asks the instance at address (by default the application's own) to come forward;
    // true when one exists and confirmed. Blocks for a few seconds at most and needs no
    // running event loop, but must not be called on the thread of a SingleInstance at the
    // same address (that thread could not answer).
    static bool activateRunningInstance();
    static bool activateRunningInstance(const InstanceAddress& address);

    // Registers this process as the running instance at address. onActivate runs on the
    // constructing thread (which needs a Qt event loop) each time another launch asks.
    // Registration fails when another process holds the address: see isPrimary().
    explicit SingleInstance(std::function<void()> onActivate, InstanceAddress address = {});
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
