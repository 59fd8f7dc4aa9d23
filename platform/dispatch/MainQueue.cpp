/*
 * Blocks from any thread reach the main thread through one process-wide bridge: while an executor
 * is installed they are posted to it, otherwise they wait in a list that the next executor
 * receives in submission order. One mutex covers both the executor pointer and the list, so no
 * block falls between the two. The manual loop is one such executor: posts go into a heap ordered
 * by due time, and the main thread takes them out and runs them. It runs and destroys blocks
 * outside its own lock, so a block may post again.
 */
#include "platform/dispatch/MainQueue.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "platform/dispatch/ThreadChecks.h"

namespace glimmora::dispatch {

namespace {

// Process-wide state that must outlive every other static object: detached worker
// threads may still post while the process exits.
template <typename T>
class NeverDestroyed {
public:
    // Placement new into raw storage means that T's destructor never runs, so a late post still
    // finds a live mutex and list.
    NeverDestroyed() { ::new (static_cast<void*>(storage_)) T(); }
    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

struct Deferred {
    bool timed = false;
    Clock::time_point due;
    Block block;
};

struct Bridge {
    // Held while an executor is called, so that uninstalling waits for posts in flight.
    std::mutex mutex;
    MainQueue::Executor* executor = nullptr;
    std::deque<Deferred> deferred;
    // Atomic so that isMainThread needs no lock. A default id means that no thread has been
    // declared.
    std::atomic<std::thread::id> mainThread{};
};

Bridge& bridge() {
    static NeverDestroyed<Bridge> instance;
    return instance.get();
}

void uninstallIfCurrent(MainQueue::Executor* executor) {
    Bridge& b = bridge();
    std::lock_guard lock(b.mutex);
    // A newer executor may have taken over, and it must stay installed.
    if (b.executor == executor) {
        b.executor = nullptr;
    }
}

// Heap order: the entry that is due first (then posted first) on top.
bool laterThan(const auto& a, const auto& b) {
    // The standard heap keeps its greatest element on top, so comparing by "later" puts the
    // earliest there. Entries (due 5, seq 1), (due 5, seq 0) and (due 3, seq 2) come out as seq 2,
    // 0, 1.
    if (a.due != b.due) {
        return a.due > b.due;
    }
    return a.seq > b.seq;
}

// Upper bound for one wait in runUntil: its predicate may turn true through work that
// posts nothing.
constexpr auto kPredicatePollInterval = std::chrono::milliseconds(2);

}  // namespace

void MainQueue::setExecutor(Executor* executor, std::thread::id mainThread) {
    Bridge& b = bridge();
    std::deque<Deferred> handedOver;  // destroyed after the lock is released
    std::lock_guard lock(b.mutex);
    b.mainThread.store(mainThread);
    b.executor = executor;
    if (executor == nullptr) {
        return;
    }
    handedOver.swap(b.deferred);
    const auto now = Clock::now();
    for (Deferred& d : handedOver) {
        if (d.timed) {
            // The delay counts from submission: a 100 ms block handed over after 30 ms gets 70 ms,
            // and an overdue one gets zero.
            executor->postAfter(std::max(Clock::duration::zero(), d.due - now), std::move(d.block));
        } else {
            executor->post(std::move(d.block));
        }
    }
}

void MainQueue::async(Block block) {
    Bridge& b = bridge();
    std::lock_guard lock(b.mutex);
    if (b.executor != nullptr) {
        b.executor->post(std::move(block));
    } else {
        b.deferred.push_back(Deferred{false, {}, std::move(block)});
    }
}

void MainQueue::asyncAfter(Clock::duration delay, Block block) {
    Bridge& b = bridge();
    std::lock_guard lock(b.mutex);
    if (b.executor != nullptr) {
        b.executor->postAfter(delay, std::move(block));
    } else {
        b.deferred.push_back(Deferred{true, Clock::now() + delay, std::move(block)});
    }
}

bool MainQueue::isMainThread() {
    const std::thread::id declared = bridge().mainThread.load();
    if (declared == std::thread::id{}) {
        // Nobody has declared one yet: the process's initial thread is the main thread.
        return ::gettid() == ::getpid();
    }
    return declared == std::this_thread::get_id();
}

ManualMainLoop::ManualMainLoop() { MainQueue::setExecutor(this); }

ManualMainLoop::~ManualMainLoop() {
    // Uninstalling comes first: afterwards the bridge posts nothing more here, so the swap below
    // takes what is left.
    uninstallIfCurrent(this);
    std::vector<Timed> discarded;
    {
        std::lock_guard lock(mutex_);
        discarded.swap(pending_);
    }
}

void ManualMainLoop::post(Block block) { postAfter(Clock::duration::zero(), std::move(block)); }

void ManualMainLoop::postAfter(Clock::duration delay, Block block) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(Timed{Clock::now() + delay, nextSeq_++, std::move(block)});
        std::push_heap(pending_.begin(), pending_.end(), [](const Timed& a, const Timed& b) { return laterThan(a, b); });
    }
    wake_.notify_all();
}

std::size_t ManualMainLoop::drain() {
    preconditionOnMainThread();
    std::size_t ran = 0;
    for (;;) {
        // Declared inside the loop so that a block is destroyed, unlocked, before the next is
        // taken.
        Block block;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty() || pending_.front().due > Clock::now()) {
                break;
            }
            std::pop_heap(pending_.begin(), pending_.end(), [](const Timed& a, const Timed& b) { return laterThan(a, b); });
            block = std::move(pending_.back().block);
            pending_.pop_back();
        }
        block();
        ++ran;
    }
    return ran;
}

bool ManualMainLoop::runUntil(const std::function<bool()>& predicate, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        drain();
        if (predicate()) {
            return true;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            return predicate();
        }
        std::unique_lock lock(mutex_);
        // With the deadline 100 ms away and a block due in 1 ms the wait is 1 ms; with nothing
        // pending it is 2 ms.
        auto wakeAt = std::min(deadline, now + kPredicatePollInterval);
        if (!pending_.empty()) {
            wakeAt = std::min(wakeAt, pending_.front().due);
        }
        wake_.wait_until(lock, wakeAt);
    }
}

void ManualMainLoop::runFor(Clock::duration duration) {
    const auto deadline = Clock::now() + duration;
    for (;;) {
        drain();
        if (Clock::now() >= deadline) {
            return;
        }
        std::unique_lock lock(mutex_);
        // No polling is needed here: a new post wakes the wait, and otherwise just the deadline
        // and the next due time matter.
        auto wakeAt = deadline;
        if (!pending_.empty()) {
            wakeAt = std::min(wakeAt, pending_.front().due);
        }
        wake_.wait_until(lock, wakeAt);
    }
}

}  // namespace glimmora::dispatch
