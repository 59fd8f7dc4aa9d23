/*
 * Finds the sharing services for a screenshot and remembers them for later requests. A lookup
 * starts on the main thread; a miss asks the provider on the creation queue, then returns to the
 * main queue to store the result and call the completion. The cache is touched only on the main
 * side, so it needs no lock.
 */
#include "library/ShareServiceDataSource.h"

#include <unordered_map>
#include <utility>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/sharing/DesktopSharingServicesProvider.h"

namespace glimmora {

// Main queue only. Lookups hold it weakly, so a result that arrives after the data source
// has gone still reaches its completion but is not stored.
struct ShareServiceDataSource::State {
    // Keyed by path and modification date, so a modified file misses and is looked up afresh.
    std::unordered_map<NewScreenShot, sharing::SharingServices> cache;
};

ShareServiceDataSource::ShareServiceDataSource()
    : ShareServiceDataSource(std::make_shared<sharing::DesktopSharingServicesProvider>()) {}

ShareServiceDataSource::ShareServiceDataSource(std::shared_ptr<sharing::SharingServicesProvider> provider)
    : provider_(std::move(provider)), state_(std::make_shared<State>()), creationQueue_("share services") {}

// Waits for provider calls still on the queue. Results they have already passed to the main queue
// may run later, and then find the state gone.
ShareServiceDataSource::~ShareServiceDataSource() { creationQueue_.waitUntilAllOperationsAreFinished(); }

void ShareServiceDataSource::sharingServices(const NewScreenShot& screenshot, Completion completion) {
    dispatch::preconditionOnMainThread();
    // A hit calls the completion before this method returns, a miss only later from the main
    // queue, so callers must cope with both orders.
    if (const auto it = state_->cache.find(screenshot); it != state_->cache.end()) {
        // A copy: the completion may look up again or let go of us.
        const sharing::SharingServices services = it->second;
        completion(services);
        return;
    }
    // Captures no this: the operation owns the provider and its own screenshot handle, and only
    // observes the state.
    creationQueue_.addOperation([state = std::weak_ptr<State>(state_), provider = provider_, screenshot,
                                 completion = std::move(completion)] {
        fetchSharingServices(state, provider, screenshot, completion);
    });
}

void ShareServiceDataSource::fetchSharingServices(const std::weak_ptr<State>& state,
                                                  const std::shared_ptr<sharing::SharingServicesProvider>& provider,
                                                  const NewScreenShot& screenshot, Completion completion) {
    sharing::SharingServices services = provider->sharingServicesForItems({screenshot.url()});
    dispatch::MainQueue::async([state, screenshot, services = std::move(services), completion = std::move(completion)] {
        storeSharingServices(state, screenshot, services, completion);
    });
}

void ShareServiceDataSource::storeSharingServices(const std::weak_ptr<State>& state, const NewScreenShot& screenshot,
                                                  const sharing::SharingServices& services,
                                                  const Completion& completion) {
    // Stored before the completion runs, so a repeat lookup from inside it is a hit. When two
    // lookups of one screenshot were queued before either finished, the later result replaces the
    // earlier. The lock is released before the completion, which may therefore destroy the data
    // source.
    if (const auto live = state.lock()) live->cache.insert_or_assign(screenshot, services);
    completion(services);
}

}  // namespace glimmora
