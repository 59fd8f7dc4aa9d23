#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/reactive/Cancellable.h"
#include "platform/reactive/Observer.h"
#include "platform/reactive/detail/Outlet.h"

namespace glimmora::reactive::detail {

// The storage and subscriber list of a subject. A value is stored and queued to every
// subscriber's outlet under one lock, so every subscriber sees the values in the order they
// were stored and the last value it receives is the stored one; the deliveries themselves
// run outside the lock on the sending thread (see Outlet for sends that overlap).
template <class T>
class SubjectState : public std::enable_shared_from_this<SubjectState<T>> {
public:
    // A subject without a current value (passthrough).
    SubjectState() = default;
    // A subject that hands its current value to every new subscriber.
    explicit SubjectState(T initial) : current_(std::move(initial)) {}
    SubjectState(const SubjectState&) = delete;
    SubjectState& operator=(const SubjectState&) = delete;

    T value() const {
        std::lock_guard lock(mutex_);
        return *current_;
    }

    void send(const T& value) {
        Subscribers targets;
        {
            std::lock_guard lock(mutex_);
            if (completed_) {
                return;
            }
            if (current_) {
                *current_ = value;
            }
            targets = subscribers_;
            for (auto& target : targets) {
                target.second->enqueue(value);
            }
        }
        for (auto& target : targets) {
            target.second->drain();
        }
    }

    void complete() {
        Subscribers targets;
        {
            std::lock_guard lock(mutex_);
            if (completed_) {
                return;
            }
            completed_ = true;
            targets.swap(subscribers_);
            for (auto& target : targets) {
                target.second->enqueueCompletion();
            }
        }
        for (auto& target : targets) {
            target.second->drain();
        }
    }

    Cancellable subscribe(Observer<T> observer) {
        // Reserved: a concurrent send cannot take over the delivery of the current value,
        // so it always reaches the subscriber before subscribe returns.
        auto outlet = std::make_shared<Outlet<T>>(std::move(observer), typename Outlet<T>::Reserved{});
        std::uint64_t id = 0;
        {
            std::lock_guard lock(mutex_);
            if (completed_) {
                outlet->enqueueCompletion();
            } else {
                if (current_) {
                    outlet->enqueue(*current_);
                }
                id = ++nextId_;
                subscribers_.emplace_back(id, outlet);
            }
        }
        outlet->drainReserved();
        if (id == 0) {
            return Cancellable{};
        }
        std::weak_ptr<SubjectState> weak = this->shared_from_this();
        return Cancellable([weak, id, outlet] {
            outlet->close();
            if (auto self = weak.lock()) {
                self->remove(id);
            }
        });
    }

    std::size_t subscriberCount() const {
        std::lock_guard lock(mutex_);
        return subscribers_.size();
    }

private:
    using Subscribers = std::vector<std::pair<std::uint64_t, std::shared_ptr<Outlet<T>>>>;

    void remove(std::uint64_t id) {
        std::shared_ptr<Outlet<T>> removed;  // released outside the lock
        std::lock_guard lock(mutex_);
        for (auto it = subscribers_.begin(); it != subscribers_.end(); ++it) {
            if (it->first == id) {
                removed = std::move(it->second);
                subscribers_.erase(it);
                return;
            }
        }
    }

    mutable std::mutex mutex_;
    std::optional<T> current_;
    bool completed_ = false;
    std::uint64_t nextId_ = 0;
    Subscribers subscribers_;
};

}  // namespace glimmora::reactive::detail
