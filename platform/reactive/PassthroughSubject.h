#pragma once
// A subject without a current value: subscribers receive only the values sent after they
// subscribed. Delivery, threading and re-entrancy as for CurrentValueSubject
// (CurrentValueSubject.h). A signal that carries no value is a PassthroughSubject<std::monostate>.
#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "platform/reactive/Cancellable.h"
#include "platform/reactive/Publisher.h"
#include "platform/reactive/detail/SubjectState.h"

namespace glimmora::reactive {

template <class T>
class PassthroughSubject {
public:
    PassthroughSubject() : state_(std::make_shared<detail::SubjectState<T>>()) {}
    PassthroughSubject(const PassthroughSubject&) = delete;
    PassthroughSubject& operator=(const PassthroughSubject&) = delete;

    void send(T v) {
        std::shared_ptr<detail::SubjectState<T>> state = state_;
        state->send(v);
    }

    void sendCompletion() {
        std::shared_ptr<detail::SubjectState<T>> state = state_;
        state->complete();
    }

    Cancellable sink(std::function<void(const T&)> onValue, std::function<void()> onCompletion = {}) const {
        return publisher().sink(std::move(onValue), std::move(onCompletion));
    }

    Publisher<T> publisher() const {
        return Publisher<T>([state = state_](Observer<T> observer) { return state->subscribe(std::move(observer)); });
    }

    std::size_t subscriberCount() const { return state_->subscriberCount(); }

private:
    std::shared_ptr<detail::SubjectState<T>> state_;
};

}  // namespace glimmora::reactive
