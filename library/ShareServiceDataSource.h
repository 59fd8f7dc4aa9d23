#pragma once
#include <functional>
#include <memory>

#include "library/NewScreenShot.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/sharing/SharingService.h"
#include "platform/sharing/SharingServicesProvider.h"

namespace glimmora {

// Keeps, per screenshot, the services that can share its file. A missing list is computed
// on creationQueue and stored on the main queue; entries are never removed (a changed file
// is a new screenshot, so it gets a list of its own).
class ShareServiceDataSource {
public:
    using Completion = std::function<void(const sharing::SharingServices&)>;

    // Asks the desktop's applications.
    ShareServiceDataSource();
    explicit ShareServiceDataSource(std::shared_ptr<sharing::SharingServicesProvider> provider);
    // Waits for lookups already started or queued, so their completions still run (on the
    // main queue, later); their lists are then no longer stored.
    ~ShareServiceDataSource();
    ShareServiceDataSource(const ShareServiceDataSource&) = delete;
    ShareServiceDataSource& operator=(const ShareServiceDataSource&) = delete;

    // Main queue only (stops the process otherwise). The completion runs on the main queue:
    // before this returns when the list is cached, later otherwise.
    void sharingServices(const NewScreenShot& screenshot, Completion completion);

private:
    struct State;
    static void fetchSharingServices(const std::weak_ptr<State>& state,
                                     const std::shared_ptr<sharing::SharingServicesProvider>& provider,
                                     const NewScreenShot& screenshot, Completion completion);
    static void storeSharingServices(const std::weak_ptr<State>& state, const NewScreenShot& screenshot,
                                     const sharing::SharingServices& services, const Completion& completion);

    std::shared_ptr<sharing::SharingServicesProvider> provider_;
    std::shared_ptr<State> state_;
    dispatch::OperationQueue creationQueue_;
};

}  // namespace glimmora
