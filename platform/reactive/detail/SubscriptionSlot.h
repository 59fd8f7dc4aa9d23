#pragma once
#include <mutex>
#include <utility>

#include "platform/reactive/Cancellable.h"

namespace glimmora::reactive::detail {

// Holds an operator's upstream subscription. An upstream may deliver (and the operator may
// decide to cancel) before subscribe() has even returned its Cancellable; a slot that was
// cancelled first cancels the subscription as soon as it is set.
class SubscriptionSlot {
public:
    SubscriptionSlot() = default;
    SubscriptionSlot(const SubscriptionSlot&) = delete;
    SubscriptionSlot& operator=(const SubscriptionSlot&) = delete;

    void set(Cancellable upstream) {
        {
            std::lock_guard lock(mutex_);
            if (!cancelled_) {
                upstream_ = std::move(upstream);
                return;
            }
        }
        upstream.cancel();
    }

    void cancel() {
        Cancellable upstream;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) {
                return;
            }
            cancelled_ = true;
            upstream = std::move(upstream_);
        }
        upstream.cancel();
    }

    bool isCancelled() const {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    Cancellable upstream_;
};

}  // namespace glimmora::reactive::detail
