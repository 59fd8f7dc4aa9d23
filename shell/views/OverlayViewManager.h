#pragma once
#include <vector>

#include "shell/views/OverlayViewObserver.h"

namespace glimmora {

// Keeps at most one result cell highlighted: a cell that takes the highlight has every
// other registered cell drop its own. Main thread only (stops the process otherwise).
class OverlayViewManager final {
public:
    // Created on first use; lives for the process.
    static OverlayViewManager& sharedInstance();

    // Registers observer. It must be removed before it is destroyed (cells do so in their
    // destructor), so the table never holds a dangling entry.
    void addObserver(OverlayViewObserver* observer);
    void removeObserver(OverlayViewObserver* observer);
    // Sends notify to every registered observer except sender, in registration order.
    void notifyAllOtherObservers(const OverlayViewObserver* sender);

    std::size_t observerCount() const;

    OverlayViewManager(const OverlayViewManager&) = delete;
    OverlayViewManager& operator=(const OverlayViewManager&) = delete;

private:
    OverlayViewManager();
    std::vector<OverlayViewObserver*> observers_;
};

}  // namespace glimmora
