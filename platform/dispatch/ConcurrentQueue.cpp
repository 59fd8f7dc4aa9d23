#include "platform/dispatch/ConcurrentQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/dispatch/QueueContext.h"
#include "platform/dispatch/ThreadChecks.h"

namespace glimmora::dispatch {

namespace {

// Waiters sleep until their turn. Giving way in a loop first saved the wake-up when one
// thread filed item after item, but with several indexer threads taking turns it burnt a
// processor per waiter and switched threads dozens of times per item; the indexer now files
// in batches, so a wake-up per batch costs nothing that matters.
template <typename Predicate>
void waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Predicate ready) {
    cv.wait(lock, ready);
}

// A caller of sync or syncBarrier waiting until everything before it allows it to start.
struct Turn {
    bool granted = false;
    std::condition_variable granted_cv;
};

// One submission, kept in submission order until it may start. A barrier without a turn
// is asynchronous and runs on the worker.
struct Entry {
    bool barrier = false;
    Turn* turn = nullptr;
    Block block;
};

}  // namespace

struct ConcurrentQueue::State {
    explicit State(std::string l) : label(std::move(l)) {}

    const std::string label;
    std::mutex mutex;
    std::deque<Entry> waiting;
    int readers = 0;
    bool barrierRunning = false;
    bool stopping = false;
    Block job;  // the asynchronous barrier handed to the worker
    bool hasJob = false;
    std::condition_variable workerWake;
    std::condition_variable drained;
    std::thread worker;

    bool isIdle() const { return waiting.empty() && !barrierRunning && readers == 0; }

    // Starts whatever may start now, strictly in submission order: reads at the head of
    // the line start together; a barrier at the head starts once nothing else runs, and
    // nothing behind it starts before it has ended. Called with the mutex held.
    void admit() {
        while (!waiting.empty() && !barrierRunning) {
            Entry& head = waiting.front();
            if (!head.barrier) {
                ++readers;
                grant(*head.turn);
                waiting.pop_front();
                continue;
            }
            if (readers > 0) {
                break;
            }
            barrierRunning = true;
            if (head.turn != nullptr) {
                grant(*head.turn);
            } else {
                job = std::move(head.block);
                hasJob = true;
                workerWake.notify_one();
            }
            waiting.pop_front();
        }
        if (isIdle()) {
            drained.notify_all();
            if (stopping) {
                workerWake.notify_one();
            }
        }
    }

    static void grant(Turn& turn) {
        turn.granted = true;
        turn.granted_cv.notify_one();
    }

    static void run(std::shared_ptr<State> s) {
        QueueContext context(s.get());
        std::unique_lock lock(s->mutex);
        for (;;) {
            waitFor(lock, s->workerWake,
                         [&] { return s->hasJob || (s->stopping && s->waiting.empty() && !s->barrierRunning); });
            if (!s->hasJob) {
                return;
            }
            Block change = std::move(s->job);
            s->job = nullptr;
            s->hasJob = false;
            lock.unlock();
            change();
            change = nullptr;
            lock.lock();
            s->barrierRunning = false;
            s->admit();
        }
    }
};

namespace {

// Ends a read or a barrier that ran on the caller's thread, also when it throws.
template <typename Finish>
struct OnExit {
    Finish finish;
    ~OnExit() { finish(); }
};
template <typename Finish>
OnExit(Finish) -> OnExit<Finish>;

}  // namespace

ConcurrentQueue::ConcurrentQueue(std::string label) : state_(std::make_shared<State>(std::move(label))) {}

ConcurrentQueue::~ConcurrentQueue() {
    State& s = *state_;
    const bool fromOwnThread = QueueContext::isActive(state_.get());
    std::thread worker;
    {
        std::unique_lock lock(s.mutex);
        s.stopping = true;
        if (!fromOwnThread) {
            s.drained.wait(lock, [&] { return s.isIdle(); });
        }
        worker = std::move(s.worker);
        s.workerWake.notify_all();
    }
    if (!worker.joinable()) {
        return;
    }
    if (fromOwnThread) {
        // The worker runs the barriers still queued, then exits on its own.
        worker.detach();
    } else {
        worker.join();
    }
}

const std::string& ConcurrentQueue::label() const { return state_->label; }

void ConcurrentQueue::sync(const Block& read) {
    const std::shared_ptr<State> state = state_;  // the block may destroy this queue
    if (QueueContext::isActive(state.get())) {
        // Already inside one of this queue's blocks on this thread: nothing can change
        // meanwhile, and waiting for our own turn would never end.
        read();
        return;
    }
    {
        std::unique_lock lock(state->mutex);
        if (state->waiting.empty() && !state->barrierRunning) {
            ++state->readers;
        } else {
            Turn turn;
            state->waiting.push_back(Entry{false, &turn, {}});
            waitFor(lock, turn.granted_cv, [&] { return turn.granted; });
        }
    }
    OnExit done{[&state] {
        std::lock_guard lock(state->mutex);
        --state->readers;
        state->admit();
    }};
    QueueContext context(state.get());
    read();
}

void ConcurrentQueue::asyncBarrier(Block change) {
    std::lock_guard lock(state_->mutex);
    if (!state_->worker.joinable() && !state_->stopping) {
        state_->worker = std::thread(&State::run, state_);
    }
    state_->waiting.push_back(Entry{true, nullptr, std::move(change)});
    state_->admit();
}

void ConcurrentQueue::syncBarrier(const Block& change) {
    const std::shared_ptr<State> state = state_;  // the block may destroy this queue
    if (QueueContext::isActive(state.get())) {
        fatalError("ConcurrentQueue::syncBarrier called from one of the queue's own blocks");
    }
    {
        std::unique_lock lock(state->mutex);
        if (state->isIdle()) {
            state->barrierRunning = true;
        } else {
            Turn turn;
            state->waiting.push_back(Entry{true, &turn, {}});
            waitFor(lock, turn.granted_cv, [&] { return turn.granted; });
        }
    }
    OnExit done{[&state] {
        std::lock_guard lock(state->mutex);
        state->barrierRunning = false;
        state->admit();
    }};
    QueueContext context(state.get());
    change();
}

}  // namespace glimmora::dispatch
