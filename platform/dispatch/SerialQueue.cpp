#include "platform/dispatch/SerialQueue.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/dispatch/QueueContext.h"
#include "platform/dispatch/ThreadChecks.h"

namespace glimmora::dispatch {

namespace {

// A caller of sync waiting for the queue to reach its place.
struct SyncTurn {
    bool granted = false;
    std::condition_variable granted_cv;
};

// A place in the queue: an asynchronous block, or the turn of a synchronous caller.
struct Entry {
    Block block;
    SyncTurn* turn = nullptr;
};

}  // namespace

struct SerialQueue::State {
    explicit State(std::string l) : label(std::move(l)) {}

    const std::string label;
    std::mutex mutex;
    std::condition_variable wake;  // the worker: something to do, or the running block ended
    std::condition_variable idle;  // the running block ended
    std::deque<Entry> ready;
    std::multimap<Clock::time_point, Block> delayed;  // equal times keep submission order
    bool busy = false;                                // a block runs (on the worker or a caller)
    bool stopping = false;
    std::thread worker;

    // Delayed blocks join the line when they fall due, behind what is already there.
    void promoteDue() {
        const auto now = Clock::now();
        while (!delayed.empty() && delayed.begin()->first <= now) {
            ready.push_back(Entry{std::move(delayed.begin()->second), nullptr});
            delayed.erase(delayed.begin());
        }
    }

    void ensureWorker(const std::shared_ptr<State>& self) {
        if (!worker.joinable() && !stopping) {
            worker = std::thread(&State::run, self);
        }
    }

    static void run(std::shared_ptr<State> s) {
        QueueContext context(s.get());
        std::unique_lock lock(s->mutex);
        for (;;) {
            s->promoteDue();
            if (!s->busy && !s->ready.empty()) {
                Entry entry = std::move(s->ready.front());
                s->ready.pop_front();
                s->busy = true;
                if (entry.turn != nullptr) {
                    // The caller runs its block and clears busy when it is done.
                    entry.turn->granted = true;
                    entry.turn->granted_cv.notify_one();
                    continue;
                }
                lock.unlock();
                entry.block();
                entry.block = nullptr;  // captures go before the next block starts
                lock.lock();
                s->busy = false;
                s->idle.notify_all();
                continue;
            }
            if (s->stopping && s->ready.empty() && !s->busy) {
                return;
            }
            if (!s->busy && !s->delayed.empty()) {
                // A copy: the destructor may drop the delayed blocks while this waits.
                const Clock::time_point due = s->delayed.begin()->first;
                s->wake.wait_until(lock, due);
            } else {
                s->wake.wait(lock);
            }
        }
    }
};

SerialQueue::SerialQueue(std::string label) : state_(std::make_shared<State>(std::move(label))) {}

SerialQueue::~SerialQueue() {
    State& s = *state_;
    const bool fromOwnThread = QueueContext::isActive(state_.get());
    std::deque<Entry> discarded;
    std::multimap<Clock::time_point, Block> discardedDelayed;
    std::thread worker;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        // Callers already waiting in sync keep their turn; pending blocks are dropped.
        std::deque<Entry> kept;
        for (Entry& entry : s.ready) {
            (entry.turn != nullptr ? kept : discarded).push_back(std::move(entry));
        }
        s.ready.swap(kept);
        discardedDelayed.swap(s.delayed);
        worker = std::move(s.worker);
    }
    s.wake.notify_all();
    // Dropped blocks release their captures before the destructor returns.
    discarded.clear();
    discardedDelayed.clear();
    if (fromOwnThread) {
        // The worker (maybe this very thread) finishes the running block and exits.
        if (worker.joinable()) {
            worker.detach();
        }
        return;
    }
    if (worker.joinable()) {
        worker.join();
    }
    // Without a worker a synchronous block may still run on another thread.
    std::unique_lock lock(s.mutex);
    s.idle.wait(lock, [&] { return !s.busy && s.ready.empty(); });
}

const std::string& SerialQueue::label() const { return state_->label; }

void SerialQueue::async(Block block) {
    {
        std::lock_guard lock(state_->mutex);
        state_->ready.push_back(Entry{std::move(block), nullptr});
        state_->ensureWorker(state_);
    }
    state_->wake.notify_one();
}

void SerialQueue::asyncAfter(Clock::duration delay, Block block) {
    {
        std::lock_guard lock(state_->mutex);
        state_->delayed.emplace(Clock::now() + delay, std::move(block));
        state_->ensureWorker(state_);
    }
    state_->wake.notify_one();
}

void SerialQueue::sync(const Block& block) {
    // The block may destroy this queue; only the shared state is touched after it.
    const std::shared_ptr<State> state = state_;
    if (QueueContext::isActive(state.get())) {
        fatalError("SerialQueue::sync called from one of the queue's own blocks");
    }
    {
        std::unique_lock lock(state->mutex);
        state->promoteDue();
        if (state->busy || !state->ready.empty()) {
            SyncTurn turn;
            state->ready.push_back(Entry{{}, &turn});
            state->ensureWorker(state);
            state->wake.notify_one();
            turn.granted_cv.wait(lock, [&] { return turn.granted; });
        } else {
            state->busy = true;
        }
    }
    struct Release {
        State& s;
        ~Release() {
            {
                std::lock_guard lock(s.mutex);
                s.busy = false;
                // A synchronous caller next in line gets its turn from us directly: going
                // through the worker would cost two thread wake-ups for every contended
                // sync, which is what the indexer's pool and progress queues see.
                s.promoteDue();
                if (!s.ready.empty() && s.ready.front().turn != nullptr) {
                    SyncTurn* next = s.ready.front().turn;
                    s.ready.pop_front();
                    s.busy = true;
                    next->granted = true;
                    next->granted_cv.notify_one();
                    return;
                }
            }
            s.wake.notify_one();
            s.idle.notify_all();
        }
    } release{*state};
    QueueContext context(state.get());
    block();
}

bool SerialQueue::isCurrent() const { return QueueContext::isActive(state_.get()); }

}  // namespace glimmora::dispatch
