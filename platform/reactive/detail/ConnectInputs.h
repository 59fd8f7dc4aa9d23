/*
 * Wires each input publisher to a shared combining state: values go to its receive<I>, completion
 * to its finish<I>, and the subscription into its slot I.
 */
#pragma once
#include <cstddef>
#include <memory>
#include <utility>

#include "platform/reactive/Observer.h"

namespace glimmora::reactive {

// Declared only, so this header need not include Publisher.h; the full type is needed where the
// templates are instantiated.
template <class T>
class Publisher;

namespace detail {

// Subscribes input I of a combining state; the input holds the state weakly, the result's
// Cancellable holds it strongly.
template <std::size_t I, class State, class T>
void connectInput(const std::shared_ptr<State>& state, const Publisher<T>& input) {
    // The state owns the slot that holds this subscription, so a strong capture could form a cycle
    // and keep both alive.
    std::weak_ptr<State> weak = state;
    state->input(I).set(input.subscribe(Observer<T>{[weak](const T& value) {
                                                        if (auto s = weak.lock()) {
                                                            s->template receive<I>(value);
                                                        }
                                                    },
                                                    [weak] {
                                                        if (auto s = weak.lock()) {
                                                            s->template finish<I>();
                                                        }
                                                    }}));
}

// The comma fold runs left to right, so input 0 is subscribed before input 1.
template <class State, class... Ts, std::size_t... I>
void connectInputs(const std::shared_ptr<State>& state, std::index_sequence<I...>, const Publisher<Ts>&... inputs) {
    (connectInput<I>(state, inputs), ...);
}

}  // namespace detail
}  // namespace glimmora::reactive
