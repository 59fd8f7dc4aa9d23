#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace glimmora::reactive {

class CancellableBag;

// The handle of one subscription. Whoever holds it keeps the subscription alive; dropping
// it (destruction, or assigning another Cancellable over it) cancels the subscription.
//
// cancel() is idempotent and thread-safe. It may be called from inside a delivery of the
// subscription it cancels. When it returns, no new delivery of that subscription starts;
// a delivery that was already running on another thread at that moment may still finish.
// A second caller that races with a cancel still running on another thread waits for it,
// so every cancel() that returns has the same guarantee.
class Cancellable {
public:
    // An empty handle: cancelling it does nothing.
    Cancellable() = default;
    // onCancel runs once, on the first cancel (or on destruction), on that caller's thread.
    explicit Cancellable(std::function<void()> onCancel);
    ~Cancellable();

    Cancellable(Cancellable&& other) noexcept = default;
    // Cancels what this handle held, then takes over other's subscription.
    Cancellable& operator=(Cancellable&& other) noexcept;
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;

    void cancel();
    // True once cancel() has been called (or for an empty handle).
    bool isCancelled() const;

    // Moves this subscription into a collection that keeps it alive; *this becomes empty.
    void store(std::vector<Cancellable>& into);
    void store(CancellableBag& into);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Many subscriptions kept together for an owner's lifetime. Destroying the bag, or
// cancelAll(), cancels every one of them. Thread-safe; cancellations run outside the
// bag's lock, so a cancelled subscription may add to the bag again.
class CancellableBag {
public:
    CancellableBag() = default;
    ~CancellableBag();
    CancellableBag(const CancellableBag&) = delete;
    CancellableBag& operator=(const CancellableBag&) = delete;

    void add(Cancellable cancellable);
    void cancelAll();
    std::size_t size() const;
    bool empty() const { return size() == 0; }

private:
    mutable std::mutex mutex_;
    std::vector<Cancellable> items_;
};

}  // namespace glimmora::reactive
