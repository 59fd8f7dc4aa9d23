#include "platform/reactive/Cancellable.h"

#include <condition_variable>
#include <thread>
#include <utility>

namespace glimmora::reactive {

struct Cancellable::State {
    std::mutex mutex;
    std::condition_variable finished;
    std::function<void()> action;
    bool cancelled = false;
    bool running = false;
    std::thread::id runner;

    void cancel() {
        std::unique_lock lock(mutex);
        if (cancelled) {
            // A cancel re-entered from inside the running action must not wait for itself.
            if (running && runner != std::this_thread::get_id()) {
                finished.wait(lock, [this] { return !running; });
            }
            return;
        }
        cancelled = true;
        running = true;
        runner = std::this_thread::get_id();
        std::function<void()> toRun = std::exchange(action, {});
        lock.unlock();

        struct Done {
            State& state;
            ~Done() {
                std::lock_guard guard(state.mutex);
                state.running = false;
                state.finished.notify_all();
            }
        } done{*this};
        if (toRun) {
            toRun();
        }
        // The action's captures (often the last references to a subscription) go away
        // before anyone waiting is released.
        toRun = nullptr;
    }
};

Cancellable::Cancellable(std::function<void()> onCancel) : state_(std::make_shared<State>()) {
    state_->action = std::move(onCancel);
}

Cancellable::~Cancellable() { cancel(); }

Cancellable& Cancellable::operator=(Cancellable&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

void Cancellable::cancel() {
    // A local reference: the action may destroy the object this handle lives in.
    if (std::shared_ptr<State> state = state_) {
        state->cancel();
    }
}

bool Cancellable::isCancelled() const {
    if (!state_) {
        return true;
    }
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

void Cancellable::store(std::vector<Cancellable>& into) { into.push_back(std::move(*this)); }

void Cancellable::store(CancellableBag& into) { into.add(std::move(*this)); }

CancellableBag::~CancellableBag() { cancelAll(); }

void CancellableBag::add(Cancellable cancellable) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(cancellable));
}

void CancellableBag::cancelAll() {
    std::vector<Cancellable> items;
    {
        std::lock_guard lock(mutex_);
        items.swap(items_);
    }
    // Destroying them cancels them, outside the lock.
}

std::size_t CancellableBag::size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace glimmora::reactive
