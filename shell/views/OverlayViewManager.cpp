/*
 * Keeps one shared list of observers and, when one of them takes the highlight, notifies the rest.
 * The list holds plain pointers and owns none of them, so an observer must remove itself before it
 * is destroyed, as GMItemView does. Registration and notification are restricted to the main
 * thread.
 */
#include "shell/views/OverlayViewManager.h"

#include <algorithm>

#include "platform/dispatch/ThreadChecks.h"

namespace glimmora {

OverlayViewManager& OverlayViewManager::sharedInstance() {
    static OverlayViewManager instance;
    return instance;
}

OverlayViewManager::OverlayViewManager() { dispatch::preconditionOnMainThread(); }

void OverlayViewManager::addObserver(OverlayViewObserver* observer) {
    dispatch::preconditionOnMainThread();
    // Adding an observer twice has no effect, so it is notified once.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void OverlayViewManager::removeObserver(OverlayViewObserver* observer) {
    dispatch::preconditionOnMainThread();
    std::erase(observers_, observer);
}

void OverlayViewManager::notifyAllOtherObservers(const OverlayViewObserver* sender) {
    dispatch::preconditionOnMainThread();
    // A notified cell may go away in response; walk a copy and skip the ones that left.
    const std::vector<OverlayViewObserver*> snapshot = observers_;
    for (OverlayViewObserver* observer : snapshot) {
        if (observer == sender) continue;
        // Only the pointer value is compared, so a destroyed observer is never dereferenced.
        if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) continue;
        observer->notify();
    }
}

std::size_t OverlayViewManager::observerCount() const { return observers_.size(); }

}  // namespace glimmora
