#pragma once
// Fences for tests of threaded code: they wait for an event, never for an amount of time.
// The timeouts only keep a broken queue from hanging the suite.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace glimmora::testsupport {

inline constexpr auto kFenceTimeout = std::chrono::seconds(20);

// A one-shot signal.
class Gate {
public:
    // Notifies under the lock: the waiter may destroy the gate as soon as it wakes.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, kFenceTimeout, [&] { return open_; });
    }
    bool isOpen() {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Lets parties through once all of them have arrived: proof that they ran at the same time.
class Rendezvous {
public:
    explicit Rendezvous(int parties) : missing_(parties) {}
    bool arriveAndWait() {
        std::unique_lock lock(mutex_);
        if (--missing_ <= 0) {
            cv_.notify_all();
            return true;
        }
        return cv_.wait_for(lock, kFenceTimeout, [&] { return missing_ <= 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int missing_;
};

// Counts blocks that have run and lets a test wait for a number of them.
class Counter {
public:
    void increment() {
        std::lock_guard lock(mutex_);
        ++count_;
        cv_.notify_all();
    }
    bool waitFor(int count) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, kFenceTimeout, [&] { return count_ >= count; });
    }
    int value() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int count_ = 0;
};

// Runs its action when the last owner lets go of it. A block that captures the only
// shared_ptr to one shows when a queue destroys that block.
class OnRelease {
public:
    explicit OnRelease(std::function<void()> action) : action_(std::move(action)) {}
    OnRelease(const OnRelease&) = delete;
    OnRelease& operator=(const OnRelease&) = delete;
    ~OnRelease() { action_(); }

private:
    std::function<void()> action_;
};

inline std::shared_ptr<OnRelease> onRelease(std::function<void()> action) {
    return std::make_shared<OnRelease>(std::move(action));
}

}  // namespace glimmora::testsupport
