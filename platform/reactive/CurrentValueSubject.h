#pragma once
// Published values: a subject that holds a current value.
//
// A subscriber receives the current value on subscription, on the subscribing thread before
// sink() returns (also while other threads send), and then every value sent afterwards,
// repeats included, synchronously on the sending thread. The stored value is thread-safe: send and value may be called from any thread.
// When sends overlap (several threads at once, or a subscriber sending from inside its own
// delivery), each subscriber still receives one value at a time and every value in the
// order it was stored, so the last value it receives is value(); a value that arrives
// while that subscriber's delivery is running is delivered right after it by the thread
// already delivering, so its send may return before that subscriber has seen it. Nothing
// is delivered while the subject's lock is held, so a subscriber may send, subscribe and
// cancel from inside a delivery.
#include <functional>
#include <memory>
#include <utility>

#include "platform/reactive/Cancellable.h"
#include "platform/reactive/Publisher.h"
#include "platform/reactive/detail/SubjectState.h"

namespace glimmora::reactive {

template <class T>
class CurrentValueSubject {
public:
    explicit CurrentValueSubject(T initial) : state_(std::make_shared<detail::SubjectState<T>>(std::move(initial))) {}
    CurrentValueSubject(const CurrentValueSubject&) = delete;
    CurrentValueSubject& operator=(const CurrentValueSubject&) = delete;

    T value() const { return state_->value(); }

    // Stores v, then delivers it to every subscriber.
    void send(T v) {
        // A subscriber may destroy this subject while the delivery runs.
        std::shared_ptr<detail::SubjectState<T>> state = state_;
        state->send(v);
    }

    // Completes every subscriber; later sends are ignored and later subscribers receive
    // only the completion. value() keeps the last value.
    void sendCompletion() {
        std::shared_ptr<detail::SubjectState<T>> state = state_;
        state->complete();
    }

    Cancellable sink(std::function<void(const T&)> onValue, std::function<void()> onCompletion = {}) const {
        return publisher().sink(std::move(onValue), std::move(onCompletion));
    }

    // Subscribing to the publisher is subscribing to the subject. The publisher keeps the
    // subject's storage alive, not the subject object.
    Publisher<T> publisher() const {
        return Publisher<T>([state = state_](Observer<T> observer) { return state->subscribe(std::move(observer)); });
    }

    std::size_t subscriberCount() const { return state_->subscriberCount(); }

private:
    std::shared_ptr<detail::SubjectState<T>> state_;
};

// A published property of a model.
template <class T>
using Published = CurrentValueSubject<T>;

}  // namespace glimmora::reactive
