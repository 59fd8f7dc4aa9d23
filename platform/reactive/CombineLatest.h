#pragma once
// combineLatest(a, b, ...): once every input has delivered a value, a tuple of the latest
// value of each, and a new tuple on every later value of any input. It completes when all
// inputs have completed, or as soon as one completes without ever having delivered (no
// tuple can follow). Inputs are subscribed in argument order. Included by Publisher.h.
#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/reactive/Publisher.h"
#include "platform/reactive/detail/ConnectInputs.h"

namespace glimmora::reactive {

namespace detail {

template <class... Ts>
class CombineLatestState {
public:
    using Output = std::tuple<Ts...>;
    static constexpr std::size_t count = sizeof...(Ts);

    explicit CombineLatestState(Observer<Output> down) : out_(std::move(down)) {}

    template <std::size_t I>
    void receive(const std::tuple_element_t<I, Output>& value) {
        {
            // Queued under the lock, delivered outside it: tuples leave in the order they
            // were formed even when inputs deliver on different threads.
            std::lock_guard lock(mutex_);
            std::get<I>(latest_) = value;
            if (std::apply([](const auto&... v) { return (v.has_value() && ...); }, latest_)) {
                out_.enqueue(std::apply([](const auto&... v) { return Output(*v...); }, latest_));
            }
        }
        out_.drain();
    }

    template <std::size_t I>
    void finish() {
        {
            std::lock_guard lock(mutex_);
            done_[I] = true;
            if (!std::get<I>(latest_).has_value() || std::all_of(done_.begin(), done_.end(), [](bool d) { return d; })) {
                out_.enqueueCompletion();
            }
        }
        out_.drain();
    }

    void cancel() {
        out_.close();
        for (SubscriptionSlot& slot : inputs_) {
            slot.cancel();
        }
    }

    SubscriptionSlot& input(std::size_t index) { return inputs_[index]; }

private:
    std::mutex mutex_;
    std::tuple<std::optional<Ts>...> latest_;
    std::array<bool, count> done_{};
    Outlet<Output> out_;
    std::array<SubscriptionSlot, count> inputs_;
};

}  // namespace detail

template <class... Ts>
    requires(sizeof...(Ts) >= 2)
Publisher<std::tuple<Ts...>> combineLatest(const Publisher<Ts>&... inputs) {
    using Output = std::tuple<Ts...>;
    return Publisher<Output>([inputs...](Observer<Output> down) {
        auto state = std::make_shared<detail::CombineLatestState<Ts...>>(std::move(down));
        detail::connectInputs(state, std::index_sequence_for<Ts...>{}, inputs...);
        return Cancellable([state] { state->cancel(); });
    });
}

}  // namespace glimmora::reactive
