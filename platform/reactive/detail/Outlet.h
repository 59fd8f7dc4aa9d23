#pragma once
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/reactive/Observer.h"

namespace glimmora::reactive::detail {

// The delivery end of one subscription. Events are queued in the order enqueue is called
// and delivered one at a time, outside any lock, by whichever thread drains first; an
// event queued while a delivery runs (a re-entrant send from inside the observer, or a
// send from another thread) is delivered by the draining thread right after the current
// one. So deliveries never overlap, keep their order, and a subscriber that sends to its
// own source from inside a delivery does not deadlock.
//
// close() stops further deliveries (one already running may finish) and releases the
// observer as soon as no delivery runs, so its captures do not outlive the subscription.
template <class T>
class Outlet {
public:
    explicit Outlet(Observer<T> observer) : observer_(std::move(observer)) {}

    // An outlet whose first drain is reserved for its creator: events other threads queue
    // meanwhile wait for drainReserved(), which the creator must call. A subject uses this
    // so that the subscribing thread itself delivers the current value inside subscribe.
    struct Reserved {};
    Outlet(Observer<T> observer, Reserved) : observer_(std::move(observer)), draining_(true) {}
    Outlet(const Outlet&) = delete;
    Outlet& operator=(const Outlet&) = delete;

    void enqueue(T value) {
        std::lock_guard lock(mutex_);
        if (!closed_ && !completionQueued_) {
            events_.emplace_back(std::move(value));
        }
    }

    void enqueueCompletion() {
        std::lock_guard lock(mutex_);
        if (!closed_ && !completionQueued_) {
            completionQueued_ = true;
            events_.emplace_back(std::nullopt);
        }
    }

    void drain() {
        std::unique_lock lock(mutex_);
        if (draining_) {
            return;
        }
        draining_ = true;
        deliverQueued(lock);
    }

    void drainReserved() {
        std::unique_lock lock(mutex_);
        deliverQueued(lock);
    }

    void send(T value) {
        enqueue(std::move(value));
        drain();
    }

    void complete() {
        enqueueCompletion();
        drain();
    }

    void close() {
        Observer<T> released;
        std::deque<std::optional<T>> dropped;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            dropped.swap(events_);
            if (!draining_) {
                released = std::exchange(observer_, {});
            }
        }
    }

    bool isClosed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

private:
    // Called with the lock held and draining_ set; returns with the lock released.
    void deliverQueued(std::unique_lock<std::mutex>& lock) {
        Observer<T> released;
        while (!closed_ && !events_.empty()) {
            std::optional<T> event = std::move(events_.front());
            events_.pop_front();
            const bool isCompletion = !event.has_value();
            lock.unlock();
            // observer_ is only replaced while nobody drains, so reading it unlocked is safe.
            if (isCompletion) {
                observer_.complete();
            } else {
                observer_.value(*event);
            }
            event.reset();
            lock.lock();
            if (isCompletion) {
                closed_ = true;
            }
        }
        draining_ = false;
        if (closed_) {
            events_.clear();
            released = std::exchange(observer_, {});
        }
        lock.unlock();
        // released goes away here, outside the lock.
    }

    mutable std::mutex mutex_;
    Observer<T> observer_;
    std::deque<std::optional<T>> events_;  // an empty optional is the completion
    bool draining_ = false;
    bool closed_ = false;
    bool completionQueued_ = false;
};

}  // namespace glimmora::reactive::detail
