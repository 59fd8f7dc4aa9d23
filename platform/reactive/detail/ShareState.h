/*
 * Fans one upstream subscription out to a list of subscribers. subscribe lists an outlet and, when
 * no connection exists, opens one whose callbacks lead to receive and finish; the handle it
 * returns leads to remove. The list, counters and connection are guarded by mutex_, under which
 * events are only queued; draining, subscribing and cancelling run after it is released, because
 * they can call back into this object. Completion is final: later subscribers get it alone and
 * upstream is not subscribed again.
 */
#pragma once
// Included by Publisher.h after Publisher is defined.
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/reactive/Cancellable.h"
#include "platform/reactive/detail/Outlet.h"
#include "platform/reactive/detail/SubscriptionSlot.h"

namespace glimmora::reactive::detail {

// The multicast behind Publisher::share: one upstream subscription (a "connection") fans
// out to every current subscriber. Each subscriber's Cancellable keeps the state alive;
// the connection holds it only weakly, so dropping the last subscriber ends everything.
template <class T>
class ShareState : public std::enable_shared_from_this<ShareState<T>> {
public:
    explicit ShareState(Publisher<T> upstream) : upstream_(std::move(upstream)) {}
    ShareState(const ShareState&) = delete;
    ShareState& operator=(const ShareState&) = delete;

    Cancellable subscribe(Observer<T> down) {
        auto outlet = std::make_shared<Outlet<T>>(std::move(down));
        std::shared_ptr<SubscriptionSlot> connect;
        std::uint64_t connection = 0;
        std::uint64_t id = 0;
        {
            std::lock_guard lock(mutex_);
            if (completed_) {
                outlet->enqueueCompletion();
            } else {
                // Ids start at 1, so an id still 0 after the lock means the state had already
                // completed.
                id = ++nextId_;
                subscribers_.emplace_back(id, outlet);
                if (!connection_) {
                    connection_ = std::make_shared<SubscriptionSlot>();
                    connect = connection_;
                    connection = ++connectionNumber_;
                }
            }
        }
        if (id == 0) {
            outlet->drain();
            return Cancellable{};
        }
        // Only the caller that created the slot has connect set, so concurrent subscribers open
        // one connection between them. The mutex is free here because upstream may call receive on
        // this very thread.
        if (connect) {
            // The subscriber is listed first, so a value delivered during subscribe reaches it.
            std::weak_ptr<ShareState> weak = this->shared_from_this();
            // If the last subscriber leaves before this call returns, the slot is already
            // cancelled and set cancels the new subscription at once.
            connect->set(upstream_.subscribe(Observer<T>{[weak, connection](const T& value) {
                                                             if (auto s = weak.lock()) {
                                                                 s->receive(connection, value);
                                                             }
                                                         },
                                                         [weak, connection] {
                                                             if (auto s = weak.lock()) {
                                                                 s->finish(connection);
                                                             }
                                                         }}));
        }
        return Cancellable([self = this->shared_from_this(), id, outlet] {
            // Closing comes first so that the outlet is shut before the list changes; remove may
            // then end the connection.
            outlet->close();
            self->remove(id);
        });
    }

private:
    using Subscribers = std::vector<std::pair<std::uint64_t, std::shared_ptr<Outlet<T>>>>;

    void receive(std::uint64_t connection, const T& value) {
        Subscribers targets;
        {
            std::lock_guard lock(mutex_);
            // After connection 1 is dropped and 2 opened, a value still in flight from 1 carries
            // the number 1 and is ignored. The null check covers the time between two connections.
            if (connection != connectionNumber_ || !connection_) {
                return;  // a late value of a connection already dropped
            }
            targets = subscribers_;
            // Queuing under the lock gives all subscribers the same order of values, even when
            // upstream sends overlap.
            for (auto& target : targets) {
                target.second->enqueue(value);
            }
        }
        for (auto& target : targets) {
            target.second->drain();
        }
    }

    void finish(std::uint64_t connection) {
        Subscribers targets;
        std::shared_ptr<SubscriptionSlot> ended;
        {
            std::lock_guard lock(mutex_);
            if (connection != connectionNumber_ || !connection_) {
                return;
            }
            completed_ = true;
            targets.swap(subscribers_);
            // Taking the slot out keeps a later remove from cancelling it. The local releases it
            // on return, after the lock is gone.
            ended = std::move(connection_);
            for (auto& target : targets) {
                target.second->enqueueCompletion();
            }
        }
        for (auto& target : targets) {
            target.second->drain();
        }
    }

    void remove(std::uint64_t id) {
        std::shared_ptr<Outlet<T>> removed;
        std::shared_ptr<SubscriptionSlot> disconnect;
        {
            std::lock_guard lock(mutex_);
            for (auto it = subscribers_.begin(); it != subscribers_.end(); ++it) {
                if (it->first == id) {
                    removed = std::move(it->second);
                    subscribers_.erase(it);
                    break;
                }
            }
            // An id that is no longer listed, as after finish, must not end the connection.
            if (removed && subscribers_.empty()) {
                disconnect = std::move(connection_);
            }
        }
        if (disconnect) {
            disconnect->cancel();
        }
    }

    Publisher<T> upstream_;
    std::mutex mutex_;
    Subscribers subscribers_;
    std::uint64_t nextId_ = 0;
    std::uint64_t connectionNumber_ = 0;
    std::shared_ptr<SubscriptionSlot> connection_;
    bool completed_ = false;
};

}  // namespace glimmora::reactive::detail
