#pragma once
// zip(a, b, ...): pairs the inputs' values in arrival order: the first value of each input
// makes the first tuple, the second values the second, and so on. Values wait in unbounded
// FIFO buffers until every input has one; a tuple is delivered on the thread whose value
// completed it. It completes as soon as an input has completed and has no buffered value
// left (no further tuple can be made). Inputs are subscribed in argument order. Included
// by Publisher.h.
#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "platform/reactive/Publisher.h"
#include "platform/reactive/detail/ConnectInputs.h"

namespace glimmora::reactive {

namespace detail {

template <class... Ts>
class ZipState {
public:
    using Output = std::tuple<Ts...>;
    static constexpr std::size_t count = sizeof...(Ts);

    explicit ZipState(Observer<Output> down) : out_(std::move(down)) {}

    template <std::size_t I>
    void receive(const std::tuple_element_t<I, Output>& value) {
        {
            std::lock_guard lock(mutex_);
            std::get<I>(buffers_).push_back(value);
            if (std::apply([](const auto&... b) { return (!b.empty() && ...); }, buffers_)) {
                out_.enqueue(std::apply(
                    [](auto&... b) {
                        Output tuple(std::move(b.front())...);
                        (b.pop_front(), ...);
                        return tuple;
                    },
                    buffers_));
                completeIfExhausted();
            }
        }
        out_.drain();
    }

    template <std::size_t I>
    void finish() {
        {
            std::lock_guard lock(mutex_);
            done_[I] = true;
            completeIfExhausted();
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
    void completeIfExhausted() {
        const std::array<bool, count> empty =
            std::apply([](const auto&... b) { return std::array<bool, count>{b.empty()...}; }, buffers_);
        for (std::size_t i = 0; i < count; ++i) {
            if (done_[i] && empty[i]) {
                out_.enqueueCompletion();
                return;
            }
        }
    }

    std::mutex mutex_;
    std::tuple<std::deque<Ts>...> buffers_;
    std::array<bool, count> done_{};
    Outlet<Output> out_;
    std::array<SubscriptionSlot, count> inputs_;
};

}  // namespace detail

template <class... Ts>
    requires(sizeof...(Ts) >= 2)
Publisher<std::tuple<Ts...>> zip(const Publisher<Ts>&... inputs) {
    using Output = std::tuple<Ts...>;
    return Publisher<Output>([inputs...](Observer<Output> down) {
        auto state = std::make_shared<detail::ZipState<Ts...>>(std::move(down));
        detail::connectInputs(state, std::index_sequence_for<Ts...>{}, inputs...);
        return Cancellable([state] { state->cancel(); });
    });
}

}  // namespace glimmora::reactive
