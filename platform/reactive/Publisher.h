#pragma once
// A small publisher layer: type-erased publishers, their operators and the terminal sinks.
//
// Events. A publisher delivers values and, optionally, one completion after which nothing
// more arrives (firstWhere completes after its value; subjects complete on request). There
// are no failures.
//
// Delivery. Every operator delivers synchronously on the thread that delivered to it,
// except receiveOn and debounce, which deliver on their scheduler. One subscription
// receives one event at a time and in order, also when its source is fed from several
// threads; the combining operators and the subjects queue an event that arrives while a
// delivery of the same subscription is running and deliver it right after that one (on
// the thread already delivering). So nothing is delivered in parallel to one subscriber,
// and a subscriber that sends to its own source from inside a delivery does not deadlock:
// its value reaches it when the current delivery returns. Operators that take a function
// (map, scan, ...) call it during the delivery, without holding a lock.
//
// Lifetime. subscribe()/sink()/assign() return a Cancellable; it alone keeps the whole
// chain of that subscription alive: each operator's state, its upstream subscription and,
// at the end, the subject's record of the subscriber. Copies of a Publisher only describe
// how to subscribe (a publisher of a subject keeps the subject's storage, not its
// subscribers). Dropping or cancelling the Cancellable unsubscribes every stage; after
// cancel() returns no new delivery starts, while one already running on another thread may
// finish. The callbacks given to sink are released when the subscription is cancelled or
// completes. Schedulers given by reference must outlive the subscriptions that use them;
// closures should capture their owners weakly (assign does so by construction).
#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/reactive/Cancellable.h"
#include "platform/reactive/Observer.h"
#include "platform/reactive/Scheduler.h"
#include "platform/reactive/detail/Outlet.h"
#include "platform/reactive/detail/SubscriptionSlot.h"

namespace glimmora::reactive {

namespace detail {
template <class T>
struct OptionalValue {
    static constexpr bool isOptional = false;
};
template <class U>
struct OptionalValue<std::optional<U>> {
    static constexpr bool isOptional = true;
    using Type = U;
};

template <class T>
class ShareState;

// A scheduler held by reference: the caller keeps it alive.
inline std::shared_ptr<Scheduler> unowned(Scheduler& scheduler) {
    return std::shared_ptr<Scheduler>(std::shared_ptr<Scheduler>{}, &scheduler);
}

template <class Obj, class Target, class T>
void assignTo(Obj& object, const Target& target, const T& value) {
    if constexpr (std::is_member_object_pointer_v<Target>) {
        auto& field = object.*target;
        if constexpr (requires { field.send(value); }) {
            field.send(value);  // a published property of the target
        } else {
            field = value;
        }
    } else {
        std::invoke(target, object, value);
    }
}
}  // namespace detail

template <class T>
class Publisher {
public:
    using Output = T;
    using SubscribeFunction = std::function<Cancellable(Observer<T>)>;

    // subscribe must honour the delivery rules above: one event at a time per subscription,
    // nothing after the completion, and nothing new once the returned Cancellable is
    // cancelled (the terminal sinks check this too).
    explicit Publisher(SubscribeFunction subscribe)
        : subscribe_(std::make_shared<const SubscribeFunction>(std::move(subscribe))) {}

    // Delivers value, then completes, on subscription.
    static Publisher just(T value) {
        return Publisher([value = std::move(value)](Observer<T> down) {
            down.value(value);
            down.complete();
            return Cancellable{};
        });
    }
    // Completes at once without a value.
    static Publisher empty() {
        return Publisher([](Observer<T> down) {
            down.complete();
            return Cancellable{};
        });
    }
    // Never delivers anything.
    static Publisher never() {
        return Publisher([](Observer<T>) { return Cancellable{}; });
    }

    Cancellable subscribe(Observer<T> observer) const { return (*subscribe_)(std::move(observer)); }

    // f(value) for every value.
    template <class F>
    auto map(F f) const;
    // f(value) returns an optional; present results are delivered, absent ones dropped.
    template <class F>
    auto compactMap(F f) const;
    // The values for which pred(value) is true.
    template <class P>
    Publisher filter(P pred) const;
    // accumulator = f(accumulator, value) for every value, starting from initial; delivers
    // every new accumulator.
    template <class U, class F>
    Publisher<U> scan(U initial, F f) const;
    // The first value for which pred(value) is true, then the completion; the upstream
    // subscription is cancelled right after.
    template <class P>
    Publisher firstWhere(P pred) const;
    // Drops a value equal to the one delivered before it (only adjacent repeats).
    Publisher removeDuplicates() const
        requires std::equality_comparable<T>;
    // Drops a value for which isDuplicate(previousDelivered, value) is true.
    template <class P>
    Publisher removeDuplicates(P isDuplicate) const;
    // Delivers the latest value once dueTime has passed on scheduler without a newer one;
    // every value restarts the wait. On completion a waiting value is delivered at once,
    // then the completion, both on scheduler.
    Publisher debounce(Clock::duration dueTime, Scheduler& scheduler) const {
        return debounce(dueTime, detail::unowned(scheduler));
    }
    Publisher debounce(Clock::duration dueTime, std::shared_ptr<Scheduler> scheduler) const;
    // Delivers every event through scheduler.schedule, in order when the scheduler is serial.
    Publisher receiveOn(Scheduler& scheduler) const { return receiveOn(detail::unowned(scheduler)); }
    Publisher receiveOn(std::shared_ptr<Scheduler> scheduler) const;
    // One upstream subscription for every subscriber of the returned publisher: made when
    // the first subscribes, cancelled when the last one goes (a later subscriber makes a
    // new one). Nothing is replayed: a subscriber gets the events that arrive after it
    // joined, so with a subject upstream only the first subscriber sees the current value.
    // After the upstream completes, new subscribers receive the completion at once.
    Publisher share() const;
    // onCancel runs when the subscription is cancelled before it completed.
    Publisher handleEvents(std::function<void()> onCancel) const { return handleEvents({}, {}, std::move(onCancel)); }
    // Side effects before each event passes on; any callback may be empty.
    Publisher handleEvents(std::function<void(const T&)> onValue, std::function<void()> onCompletion,
                           std::function<void()> onCancel) const;

    // The terminal subscriber. Keep the result: it is the subscription.
    Cancellable sink(std::function<void(const T&)> onValue, std::function<void()> onCompletion = {}) const;
    // Writes every value into target while it exists, and does nothing once it has expired.
    // member: a data member (assigned; a published member is sent to) or a member function
    // taking the value (a setter).
    template <class Obj, class Target>
    Cancellable assign(std::weak_ptr<Obj> target, Target member) const;
    template <class Obj, class Target>
    Cancellable assign(const std::shared_ptr<Obj>& target, Target member) const {
        return assign(std::weak_ptr<Obj>(target), std::move(member));
    }

private:
    std::shared_ptr<const SubscribeFunction> subscribe_;
};

template <class T>
template <class F>
auto Publisher<T>::map(F f) const {
    using U = std::decay_t<std::invoke_result_t<const F&, const T&>>;
    return Publisher<U>([upstream = *this, f = std::move(f)](Observer<U> down) {
        std::function<void()> onCompletion = down.onCompletion;
        return upstream.subscribe(Observer<T>{
            [f, down = std::move(down)](const T& value) { down.value(std::invoke(f, value)); },
            std::move(onCompletion)});
    });
}

template <class T>
template <class F>
auto Publisher<T>::compactMap(F f) const {
    using R = std::decay_t<std::invoke_result_t<const F&, const T&>>;
    static_assert(detail::OptionalValue<R>::isOptional, "compactMap needs a function that returns std::optional");
    using U = typename detail::OptionalValue<R>::Type;
    return Publisher<U>([upstream = *this, f = std::move(f)](Observer<U> down) {
        std::function<void()> onCompletion = down.onCompletion;
        return upstream.subscribe(Observer<T>{[f, down = std::move(down)](const T& value) {
                                                  if (auto result = std::invoke(f, value)) {
                                                      down.value(*result);
                                                  }
                                              },
                                              std::move(onCompletion)});
    });
}

template <class T>
template <class P>
Publisher<T> Publisher<T>::filter(P pred) const {
    return Publisher<T>([upstream = *this, pred = std::move(pred)](Observer<T> down) {
        std::function<void()> onCompletion = down.onCompletion;
        return upstream.subscribe(Observer<T>{[pred, down = std::move(down)](const T& value) {
                                                  if (std::invoke(pred, value)) {
                                                      down.value(value);
                                                  }
                                              },
                                              std::move(onCompletion)});
    });
}

template <class T>
template <class U, class F>
Publisher<U> Publisher<T>::scan(U initial, F f) const {
    return Publisher<U>([upstream = *this, initial = std::move(initial), f = std::move(f)](Observer<U> down) {
        // Deliveries to one subscription never overlap, so the accumulator needs no lock.
        auto accumulator = std::make_shared<U>(initial);
        std::function<void()> onCompletion = down.onCompletion;
        return upstream.subscribe(Observer<T>{[accumulator, f, down = std::move(down)](const T& value) {
                                                  *accumulator = std::invoke(f, std::as_const(*accumulator), value);
                                                  down.value(*accumulator);
                                              },
                                              std::move(onCompletion)});
    });
}

template <class T>
template <class P>
Publisher<T> Publisher<T>::firstWhere(P pred) const {
    return Publisher<T>([upstream = *this, pred = std::move(pred)](Observer<T> down) {
        struct State {
            std::atomic<bool> done{false};
            detail::SubscriptionSlot upstream;
        };
        auto state = std::make_shared<State>();
        // The upstream holds the state weakly: the state holds the upstream subscription.
        std::weak_ptr<State> weak = state;
        state->upstream.set(upstream.subscribe(Observer<T>{
            [weak, pred, down](const T& value) {
                std::shared_ptr<State> s = weak.lock();
                if (!s || s->done.load() || !std::invoke(pred, value) || s->done.exchange(true)) {
                    return;
                }
                down.value(value);
                down.complete();
                s->upstream.cancel();
            },
            [weak, down] {
                std::shared_ptr<State> s = weak.lock();
                if (s && !s->done.exchange(true)) {
                    down.complete();
                }
            }}));
        return Cancellable([state] {
            state->done = true;
            state->upstream.cancel();
        });
    });
}

template <class T>
Publisher<T> Publisher<T>::removeDuplicates() const
    requires std::equality_comparable<T>
{
    return removeDuplicates([](const T& previous, const T& value) { return previous == value; });
}

template <class T>
template <class P>
Publisher<T> Publisher<T>::removeDuplicates(P isDuplicate) const {
    return Publisher<T>([upstream = *this, isDuplicate = std::move(isDuplicate)](Observer<T> down) {
        auto last = std::make_shared<std::optional<T>>();
        std::function<void()> onCompletion = down.onCompletion;
        return upstream.subscribe(Observer<T>{[last, isDuplicate, down = std::move(down)](const T& value) {
                                                  if (*last && std::invoke(isDuplicate, std::as_const(**last), value)) {
                                                      return;
                                                  }
                                                  *last = value;
                                                  down.value(value);
                                              },
                                              std::move(onCompletion)});
    });
}

template <class T>
Publisher<T> Publisher<T>::debounce(Clock::duration dueTime, std::shared_ptr<Scheduler> scheduler) const {
    return Publisher<T>([upstream = *this, dueTime, scheduler = std::move(scheduler)](Observer<T> down) {
        struct State {
            std::mutex mutex;
            std::optional<T> pending;
            std::uint64_t generation = 0;  // the value a timer belongs to; newer values win
            bool cancelled = false;
            Observer<T> down;
            std::shared_ptr<Scheduler> scheduler;
        };
        auto state = std::make_shared<State>();
        state->down = std::move(down);
        state->scheduler = scheduler;
        auto slot = std::make_shared<detail::SubscriptionSlot>();
        slot->set(upstream.subscribe(Observer<T>{
            [state, dueTime](const T& value) {
                std::uint64_t generation = 0;
                {
                    std::lock_guard lock(state->mutex);
                    if (state->cancelled) {
                        return;
                    }
                    state->pending = value;
                    generation = ++state->generation;
                }
                // A timer left over from a cancelled subscription finds no state.
                std::weak_ptr<State> weak = state;
                state->scheduler->scheduleAfter(dueTime, [weak, generation] {
                    std::shared_ptr<State> s = weak.lock();
                    if (!s) {
                        return;
                    }
                    std::optional<T> out;
                    {
                        std::lock_guard lock(s->mutex);
                        if (s->cancelled || generation != s->generation || !s->pending) {
                            return;
                        }
                        out.swap(s->pending);
                    }
                    s->down.value(*out);
                });
            },
            [state] {
                std::optional<T> out;
                {
                    std::lock_guard lock(state->mutex);
                    if (state->cancelled) {
                        return;
                    }
                    ++state->generation;
                    out.swap(state->pending);
                }
                state->scheduler->schedule([state, out = std::move(out)] {
                    {
                        std::lock_guard lock(state->mutex);
                        if (state->cancelled) {
                            return;
                        }
                    }
                    if (out) {
                        state->down.value(*out);
                    }
                    state->down.complete();
                });
            }}));
        return Cancellable([state, slot] {
            {
                std::lock_guard lock(state->mutex);
                state->cancelled = true;
                state->pending.reset();
            }
            slot->cancel();
        });
    });
}

template <class T>
Publisher<T> Publisher<T>::receiveOn(std::shared_ptr<Scheduler> scheduler) const {
    return Publisher<T>([upstream = *this, scheduler = std::move(scheduler)](Observer<T> down) {
        struct State {
            std::atomic<bool> cancelled{false};
            Observer<T> down;
        };
        auto state = std::make_shared<State>();
        state->down = std::move(down);
        auto slot = std::make_shared<detail::SubscriptionSlot>();
        slot->set(upstream.subscribe(Observer<T>{[state, scheduler](const T& value) {
                                                     scheduler->schedule([state, value] {
                                                         if (!state->cancelled) {
                                                             state->down.value(value);
                                                         }
                                                     });
                                                 },
                                                 [state, scheduler] {
                                                     scheduler->schedule([state] {
                                                         if (!state->cancelled) {
                                                             state->down.complete();
                                                         }
                                                     });
                                                 }}));
        return Cancellable([state, slot] {
            state->cancelled = true;
            slot->cancel();
        });
    });
}

template <class T>
Publisher<T> Publisher<T>::handleEvents(std::function<void(const T&)> onValue, std::function<void()> onCompletion,
                                        std::function<void()> onCancel) const {
    return Publisher<T>([upstream = *this, onValue = std::move(onValue), onCompletion = std::move(onCompletion),
                         onCancel = std::move(onCancel)](Observer<T> down) {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        auto slot = std::make_shared<detail::SubscriptionSlot>();
        slot->set(upstream.subscribe(Observer<T>{[onValue, down](const T& value) {
                                                     if (onValue) {
                                                         onValue(value);
                                                     }
                                                     down.value(value);
                                                 },
                                                 [finished, onCompletion, down] {
                                                     finished->store(true);
                                                     if (onCompletion) {
                                                         onCompletion();
                                                     }
                                                     down.complete();
                                                 }}));
        return Cancellable([finished, slot, onCancel] {
            if (!finished->exchange(true) && onCancel) {
                onCancel();
            }
            slot->cancel();
        });
    });
}

template <class T>
Cancellable Publisher<T>::sink(std::function<void(const T&)> onValue, std::function<void()> onCompletion) const {
    // The sink's own outlet is what makes "nothing new after cancel" hold whatever the
    // upstream does, and what releases the callbacks.
    auto outlet = std::make_shared<detail::Outlet<T>>(Observer<T>{std::move(onValue), std::move(onCompletion)});
    auto slot = std::make_shared<detail::SubscriptionSlot>();
    slot->set(subscribe(Observer<T>{[outlet](const T& value) { outlet->send(value); },
                                    [outlet] { outlet->complete(); }}));
    return Cancellable([outlet, slot] {
        outlet->close();
        slot->cancel();
    });
}

template <class T>
template <class Obj, class Target>
Cancellable Publisher<T>::assign(std::weak_ptr<Obj> target, Target member) const {
    return sink([target = std::move(target), member = std::move(member)](const T& value) {
        if (std::shared_ptr<Obj> object = target.lock()) {
            detail::assignTo(*object, member, value);
        }
    });
}

}  // namespace glimmora::reactive

#include "platform/reactive/detail/ShareState.h"

namespace glimmora::reactive {

template <class T>
Publisher<T> Publisher<T>::share() const {
    auto state = std::make_shared<detail::ShareState<T>>(*this);
    return Publisher<T>([state](Observer<T> down) { return state->subscribe(std::move(down)); });
}

}  // namespace glimmora::reactive

#include "platform/reactive/CombineLatest.h"
#include "platform/reactive/Zip.h"
