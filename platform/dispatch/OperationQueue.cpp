/*
 * Operations become records that move from a queue's waiting list to its started list and then to
 * a worker thread. One process-wide lock guards that state: adding, cancelling or resuming marks a
 * queue dirty, settle pumps dirty queues, and pump starts what the limit, barriers and
 * dependencies allow. A worker runs a started block unlocked, then finishes its record, which may
 * unblock records in this or another queue and mark those queues dirty too. Callers declare
 * Releases before taking the lock, so that the blocks and records collected in it are destroyed
 * after the unlock.
 */
#include "platform/dispatch/OperationQueue.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/dispatch/QueueContext.h"
#include "platform/dispatch/ThreadChecks.h"

namespace glimmora::dispatch {

namespace detail {

// One lock for every operation and every operation queue: dependencies cross queues, and
// all that happens under it is bookkeeping (blocks always run and die outside it).
std::mutex& operationsMutex() {
    static std::mutex mutex;
    return mutex;
}

// A record moves forward through these and never back. A cancelled one goes from Queued straight
// to Finished without being Started.
enum class Phase { Created, Queued, Started, Finished };

struct QueueCore;

// The shared state of one operation or barrier. The queue, the worker and the public handle can
// each hold it, so it may outlive the handle. Its changing fields are guarded by operationsMutex.
struct OperationRecord {
    explicit OperationRecord(Block b, bool isBarrier = false) : block(std::move(b)), barrier(isBarrier) {}

    Block block;
    const bool barrier;
    QualityOfService qos = QualityOfService::Default;
    Phase phase = Phase::Created;
    bool cancelled = false;
    // Counts registrations, not distinct operations: adding the same unfinished dependency twice
    // makes this 2 and lists the dependent twice, so finishing that dependency brings it back to
    // 0.
    std::size_t unfinishedDependencies = 0;
    // Strong towards dependencies and weak towards dependents, so a dependency and its dependent
    // do not keep each other alive.
    std::vector<std::shared_ptr<OperationRecord>> dependencies;
    std::vector<std::weak_ptr<OperationRecord>> dependents;
    std::weak_ptr<QueueCore> queue;
};

// What must be let go only after the lock is released: blocks and records whose captures
// may call back into the queues. Also the queues whose waiting work needs another look.
struct Releases {
    // Locals are destroyed in reverse order, so a Releases declared before the lock guard outlives
    // it. Declared after it, captures would be destroyed under the lock, and one that calls a
    // queue would deadlock.
    std::vector<Block> blocks;
    std::vector<std::shared_ptr<OperationRecord>> records;
    std::vector<std::shared_ptr<QueueCore>> queues;
    std::vector<std::shared_ptr<QueueCore>> dirty;
};

namespace {

constexpr auto kIdleTimeout = std::chrono::seconds(5);
constexpr int kBackgroundNiceness = 10;

int processorCount() {
    // The standard allows 0 here when the count is unknown; a limit of 0 would let nothing start.
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

// Best effort throughout: a thread that may not change its priority runs as it is.
void lowerCurrentThreadPriority() {
    sched_param param{};
    param.sched_priority = 0;
    (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
    const auto tid = static_cast<id_t>(::gettid());
    // -1 is a valid niceness as well as the error result, so errno has to be cleared first and
    // checked afterwards.
    errno = 0;
    const int niceness = ::getpriority(PRIO_PROCESS, tid);
    // Niceness is only ever increased here: a thread at 0 goes to 10, one already at 15 stays
    // there.
    if (errno == 0 && niceness < kBackgroundNiceness) {
        (void)::setpriority(PRIO_PROCESS, tid, kBackgroundNiceness);
    }
}

int currentThreadNiceness() {
    errno = 0;
    const int niceness = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    return errno == 0 ? niceness : 0;
}

// New threads inherit the priority of the thread that starts them, and a lowered worker may
// start the workers of another queue. Raising the niceness again needs a privilege most
// processes lack, so this often restores only the scheduling policy.
void restoreCurrentThreadPriority(int niceness) {
    sched_param param{};
    param.sched_priority = 0;
    (void)pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
    if (currentThreadNiceness() > niceness) {
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), niceness);
    }
}

bool currentThreadIsLowered(int normalNiceness) {
    // Checks both signs because a restore may bring back the policy but not the niceness.
    return sched_getscheduler(0) == SCHED_BATCH || currentThreadNiceness() > normalNiceness;
}

}  // namespace

// Marks record finished: its dependents may become ready. Called with the lock held.
void finish(OperationRecord& record, Releases& releases) {
    record.phase = Phase::Finished;
    // A block is still here only when the record was cancelled before starting; a worker has
    // already moved out the one it ran.
    if (record.block) {
        releases.blocks.push_back(std::move(record.block));
        record.block = nullptr;
    }
    for (auto& dependency : record.dependencies) {
        releases.records.push_back(std::move(dependency));
    }
    record.dependencies.clear();
    for (const auto& weakDependent : record.dependents) {
        auto dependent = weakDependent.lock();
        if (!dependent) {
            continue;
        }
        if (dependent->unfinishedDependencies > 0) {
            --dependent->unfinishedDependencies;
        }
        // A dependent that is still Created needs no pump now, as adding it to a queue will
        // trigger one. A queued one with two dependencies goes from 2 to 1, and its pump starts
        // nothing for it until the count reaches 0.
        if (dependent->phase == Phase::Queued) {
            if (auto queue = dependent->queue.lock()) {
                releases.dirty.push_back(std::move(queue));
            }
        }
        // This temporary reference may have become the last one, so it too must be dropped outside
        // the lock.
        releases.records.push_back(std::move(dependent));
    }
    record.dependents.clear();
}

struct QueueCore : std::enable_shared_from_this<QueueCore> {
    explicit QueueCore(std::string n)
        : name(std::move(n)), maxConcurrent(processorCount()), normalNiceness(currentThreadNiceness()) {}

    const std::string name;
    int maxConcurrent;
    const int normalNiceness;  // of the thread that made the queue
    QualityOfService qos = QualityOfService::Default;
    bool suspended = false;
    bool closing = false;   // the owner is going away: nothing new starts
    bool stopping = false;  // workers leave once the started work is done
    std::list<std::shared_ptr<OperationRecord>> queued;  // in the order added
    // How many entries of queued carry the cancelled flag. It lets pump skip the sweep when
    // nothing was cancelled, so code that flags a queued record must also update it.
    std::size_t cancelledQueued = 0;
    std::deque<std::shared_ptr<OperationRecord>> started;  // waiting for a worker to take them
    // Counts from start(), not from when a worker picks the record up, so records waiting in
    // started already use up the limit.
    int running = 0;                                        // started and not finished
    bool barrierRunning = false;                            // a started barrier runs alone
    int workers = 0;
    int busyWorkers = 0;
    std::condition_variable work;
    std::condition_variable changed;  // work finished or a worker left

    // Finishes cancelled work and starts what may start now. Called with the lock held.
    void pump(Releases& releases) {
        // Runs before the suspended check, which is why cancelled work finishes in a suspended
        // queue too.
        if (cancelledQueued > 0) {
            for (auto it = queued.begin(); it != queued.end();) {
                if ((*it)->cancelled) {
                    // Moved out before the erase so that the record stays alive through finish.
                    auto record = std::move(*it);
                    it = queued.erase(it);
                    finish(*record, releases);
                    releases.records.push_back(std::move(record));
                } else {
                    ++it;
                }
            }
            cancelledQueued = 0;
            changed.notify_all();
        }
        if (suspended || closing || barrierRunning) {
            return;
        }
        bool startedAny = false;
        // Operations with open dependencies are passed over, so later ready ones may start first.
        // With a limit of 2, one running and A (blocked), B, C queued, B starts and C waits for a
        // free place.
        for (auto it = queued.begin(); it != queued.end() && running < maxConcurrent;) {
            if ((*it)->barrier) {
                // Starts only when everything added before it has finished; nothing added
                // after it may start before it.
                if (it == queued.begin() && running == 0) {
                    start(std::move(*it));
                    queued.erase(it);
                    startedAny = true;
                }
                // Ends the scan whether or not the barrier started, so nothing behind it is
                // considered in this pass.
                break;
            }
            if ((*it)->unfinishedDependencies == 0) {
                start(std::move(*it));
                it = queued.erase(it);
                startedAny = true;
            } else {
                ++it;
            }
        }
        if (startedAny) {
            ensureWorkers();
        }
    }

    void start(std::shared_ptr<OperationRecord> record) {
        record->phase = Phase::Started;
        if (record->barrier) {
            barrierRunning = true;
        }
        ++running;
        started.push_back(std::move(record));
    }

    // Every worker that is not running a block takes one started record, so there must be
    // at least as many of them as records waiting.
    void ensureWorkers() {
        // With 3 workers, 2 of them busy and 2 records started, spare is 1 and one more thread is
        // made.
        int spare = workers - busyWorkers;
        while (spare < static_cast<int>(started.size())) {
            // Counted before the thread exists, so that a destructor waiting for workers to reach
            // 0 cannot miss it. The new thread then blocks on the lock that the caller holds.
            ++workers;
            try {
                std::thread(&QueueCore::workerMain, shared_from_this()).detach();
            } catch (const std::system_error&) {
                --workers;
                // With at least one worker left the started records still get done, just with less
                // overlap; with none they would wait for ever.
                if (workers == 0) {
                    fatalError("OperationQueue could not start a worker thread");
                }
                break;
            }
            ++spare;
        }
        work.notify_all();
    }

    static void workerMain(std::shared_ptr<QueueCore> q);
};

// Re-examines every queue marked dirty until none is left. Called with the lock held.
void settle(Releases& releases) {
    // Pumping can finish cancelled records and so mark more queues dirty. If one in queue A is
    // cancelled and a record in queue B depends on it, pumping A adds B, and the loop goes on to
    // B.
    while (!releases.dirty.empty()) {
        auto queue = std::move(releases.dirty.back());
        releases.dirty.pop_back();
        queue->pump(releases);
        // Kept until after the unlock, since this may be the last reference to the queue.
        releases.queues.push_back(std::move(queue));
    }
}

// The shared pointer held by the thread keeps the core alive even after the owning OperationQueue
// is gone.
void QueueCore::workerMain(std::shared_ptr<QueueCore> q) {
    QueueContext context(q.get());
    bool lowered = currentThreadIsLowered(q->normalNiceness);
    for (;;) {
        Releases releases;  // let go after the lock, at the end of every round
        std::unique_lock lock(operationsMutex());
        if (q->started.empty() && !q->stopping) {
            // False means the timeout passed with nothing started and no stop requested. The
            // worker gives up its count under the same lock, so ensureWorkers cannot rely on a
            // thread that is leaving.
            const bool woken = q->work.wait_for(lock, kIdleTimeout, [&] { return !q->started.empty() || q->stopping; });
            if (!woken) {
                --q->workers;
                q->changed.notify_all();
                return;
            }
        }
        // Tested after the wait and without regard to stopping alone: started records are still
        // run before a stopping worker leaves.
        if (q->started.empty()) {
            --q->workers;
            q->changed.notify_all();
            return;
        }
        std::shared_ptr<OperationRecord> record = std::move(q->started.front());
        q->started.pop_front();
        ++q->busyWorkers;
        // Read when the record is taken, so a changed setting applies from the next record on and
        // not to a running block.
        const bool background = q->qos == QualityOfService::Background || record->qos == QualityOfService::Background;
        const int normalNiceness = q->normalNiceness;
        Block block = std::move(record->block);
        record->block = nullptr;
        lock.unlock();

        if (background && !lowered) {
            lowerCurrentThreadPriority();
            lowered = true;
        } else if (!background && lowered) {
            restoreCurrentThreadPriority(normalNiceness);
            lowered = false;
        }
        if (block) {
            block();
        }
        // Captures are destroyed before the record counts as finished, so a thread woken by the
        // wait functions finds them already released.
        block = nullptr;

        lock.lock();
        // The counters must drop before settle. With a limit of 1, running goes from 1 to 0 and
        // the next record can start; this worker also counts as spare again, so no extra thread is
        // made for it.
        --q->busyWorkers;
        --q->running;
        if (record->barrier) {
            q->barrierRunning = false;
        }
        finish(*record, releases);
        releases.records.push_back(std::move(record));
        releases.dirty.push_back(q);
        settle(releases);
        q->changed.notify_all();
    }
}

}  // namespace detail

using detail::operationsMutex;
using detail::OperationRecord;
using detail::Phase;
using detail::Releases;

// Deriving from the record lets a shared pointer to Impl be queued directly as a shared pointer to
// OperationRecord.
struct Operation::Impl : OperationRecord {
    explicit Impl(Block b) : OperationRecord(std::move(b)) {}
};

struct OperationQueue::State : detail::QueueCore {
    using QueueCore::QueueCore;
};

namespace {

void enqueue(const std::shared_ptr<detail::QueueCore>& queue, std::shared_ptr<OperationRecord> record) {
    Releases releases;
    std::lock_guard lock(operationsMutex());
    if (record->phase != Phase::Created) {
        fatalError("an operation can be added to a queue only once");
    }
    record->phase = Phase::Queued;
    record->queue = queue;
    // A block that is still running may add work while the queue is being destroyed. Such work is
    // taken in as cancelled, so it finishes at once and its dependents are not left waiting.
    if (queue->closing) {
        record->cancelled = true;
    }
    if (record->cancelled) {
        ++queue->cancelledQueued;
    }
    queue->queued.push_back(std::move(record));
    releases.dirty.push_back(queue);
    settle(releases);
}

void reexamine(const std::shared_ptr<detail::QueueCore>& queue, Releases& releases) {
    releases.dirty.push_back(queue);
    settle(releases);
}

}  // namespace

// Operation

std::shared_ptr<Operation> Operation::make(Block block) { return std::make_shared<Operation>(std::move(block)); }

Operation::Operation(Block block) : impl_(std::make_shared<Impl>(std::move(block))) {}

void Operation::addDependency(const std::shared_ptr<Operation>& other) {
    if (!other) {
        return;
    }
    if (other.get() == this) {
        fatalError("an operation cannot depend on itself");
    }
    std::lock_guard lock(operationsMutex());
    // Too late to matter: the block has already been released to run, or the record is finished.
    if (impl_->phase == Phase::Started || impl_->phase == Phase::Finished) {
        return;
    }
    impl_->dependencies.push_back(other->impl_);
    // A finished dependency adds nothing to the count, because no later finish would take it off
    // again.
    if (other->impl_->phase != Phase::Finished) {
        ++impl_->unfinishedDependencies;
        other->impl_->dependents.push_back(impl_);
    }
}

void Operation::setQualityOfService(QualityOfService qos) {
    std::lock_guard lock(operationsMutex());
    impl_->qos = qos;
}

void Operation::cancel() {
    Releases releases;
    std::lock_guard lock(operationsMutex());
    if (impl_->cancelled) {
        return;
    }
    impl_->cancelled = true;
    // A Created operation keeps the flag and finishes when it is added. A Started one keeps it
    // too, but its block still runs.
    if (impl_->phase != Phase::Queued) {
        return;
    }
    if (auto queue = impl_->queue.lock()) {
        ++queue->cancelledQueued;
        reexamine(queue, releases);
    }
}

bool Operation::isCancelled() const {
    std::lock_guard lock(operationsMutex());
    return impl_->cancelled;
}

bool Operation::isExecuting() const {
    std::lock_guard lock(operationsMutex());
    // True from the moment pump starts the record, which can be shortly before a worker picks it
    // up.
    return impl_->phase == Phase::Started;
}

bool Operation::isFinished() const {
    std::lock_guard lock(operationsMutex());
    return impl_->phase == Phase::Finished;
}

// OperationQueue

OperationQueue::OperationQueue(std::string name) : state_(std::make_shared<State>(std::move(name))) {}

OperationQueue::~OperationQueue() {
    const std::shared_ptr<detail::QueueCore> queue = state_;
    // A block running on one of the queue's own threads is itself counted in running, so waiting
    // for 0 from there would never end.
    const bool fromOwnThread = QueueContext::isActive(queue.get());
    {
        // Cancelled blocks let go of their captures before the wait below.
        Releases releases;
        std::lock_guard lock(operationsMutex());
        queue->closing = true;
        for (const auto& record : queue->queued) {
            record->cancelled = true;
        }
        queue->cancelledQueued = queue->queued.size();
        reexamine(queue, releases);
    }
    std::unique_lock lock(operationsMutex());
    if (!fromOwnThread) {
        queue->changed.wait(lock, [&] { return queue->running == 0; });
    }
    // Set after the wait, so that workers stay available until the started work is done.
    queue->stopping = true;
    queue->work.notify_all();
    if (!fromOwnThread) {
        // The threads are detached and cannot be joined; waiting for the count to reach 0 takes
        // the place of a join.
        queue->changed.wait(lock, [&] { return queue->workers == 0; });
    }
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    Releases releases;
    std::lock_guard lock(operationsMutex());
    // Lowering the limit interrupts nothing: with 4 running and a new limit of 2, the next start
    // comes once running has fallen to 1.
    state_->maxConcurrent = count < 1 ? detail::processorCount() : count;
    reexamine(state_, releases);
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(operationsMutex());
    return state_->maxConcurrent;
}

void OperationQueue::setQualityOfService(QualityOfService qos) {
    std::lock_guard lock(operationsMutex());
    state_->qos = qos;
}

void OperationQueue::addOperation(const std::shared_ptr<Operation>& operation) {
    if (!operation) {
        return;
    }
    enqueue(state_, operation->impl_);
}

void OperationQueue::addOperation(Block block) { enqueue(state_, std::make_shared<OperationRecord>(std::move(block))); }

void OperationQueue::addBarrierBlock(Block block) {
    enqueue(state_, std::make_shared<OperationRecord>(std::move(block), true));
}

void OperationQueue::setSuspended(bool suspended) {
    Releases releases;
    std::lock_guard lock(operationsMutex());
    state_->suspended = suspended;
    // Suspending needs no pump because it makes nothing ready; resuming does, to start what has
    // piled up.
    if (!suspended) {
        reexamine(state_, releases);
    }
}

bool OperationQueue::isSuspended() const {
    std::lock_guard lock(operationsMutex());
    return state_->suspended;
}

void OperationQueue::cancelAllOperations() {
    Releases releases;
    std::lock_guard lock(operationsMutex());
    for (const auto& record : state_->queued) {
        record->cancelled = true;
    }
    // Assigned rather than added to, since every queued record now carries the flag. The pump that
    // follows sweeps them all and sets the count back to 0.
    state_->cancelledQueued = state_->queued.size();
    reexamine(state_, releases);
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    if (QueueContext::isActive(state_.get())) {
        fatalError("OperationQueue::waitUntilAllOperationsAreFinished called from one of the queue's own operations");
    }
    std::unique_lock lock(operationsMutex());
    // Work added during the wait is waited for as well. Both the cancel sweep and finishing
    // workers notify changed, so either can end the wait.
    state_->changed.wait(lock, [&] { return state_->queued.empty() && state_->running == 0; });
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(operationsMutex());
    // The two parts do not overlap: starting a record removes it from queued and adds it to
    // running under one lock.
    return state_->queued.size() + static_cast<std::size_t>(state_->running);
}

}  // namespace glimmora::dispatch
