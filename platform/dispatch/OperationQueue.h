#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/Block.h"

namespace glimmora::dispatch {

enum class QualityOfService { Default, Background };

class OperationQueue;

// One block of work for an OperationQueue. It starts only when every operation it
// depends on has finished (finished includes cancelled). Cancelling an operation that has
// not started means its block never runs; it still counts as finished for its dependents,
// which then run as usual. A cancelled operation in a queue finishes at once, also while the
// queue is suspended; one cancelled before it is added finishes when it is added.
// Dependencies may cross queues. An operation can be added to one queue, once; adding it
// again stops the process. Background quality of service on an operation lowers the thread
// that runs it, as the queue's setting does.
class Operation : public std::enable_shared_from_this<Operation> {
public:
    static std::shared_ptr<Operation> make(Block block);

    void addDependency(const std::shared_ptr<Operation>& other);
    void setQualityOfService(QualityOfService qos);
    void cancel();
    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;

    explicit Operation(Block block);  // use make()

private:
    friend class OperationQueue;
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// Runs operations on a pool of its own threads:
// - at most maxConcurrentOperationCount at once (default: the processor count);
// - ready operations start in the order they were added;
// - a barrier block starts when everything added before it has finished, and nothing
//   added after it starts before it has finished;
// - a suspended queue starts nothing; running operations go on to their end;
// - Background quality of service lowers the priority of the queue's threads (nice 10 and
//   SCHED_BATCH, best effort). Default work on a lowered thread gets the normal policy back,
//   but its niceness only where the process may raise priorities (Linux forbids it to
//   ordinary processes).
// Threads are started as work needs them (never more than the concurrency) and leave after
// a few idle seconds.
// Destruction cancels everything that has not started and waits for running work, except
// when it happens on one of the queue's own threads, where it must not wait for itself:
// the threads are then left to finish their current block and exit on their own.
class OperationQueue {
public:
    explicit OperationQueue(std::string name = {});
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // A count below 1 restores the default.
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;
    void setQualityOfService(QualityOfService qos);

    void addOperation(const std::shared_ptr<Operation>& operation);
    void addOperation(Block block);
    void addBarrierBlock(Block block);

    void setSuspended(bool suspended);
    bool isSuspended() const;

    // Cancels every operation (and barrier) that has not started yet.
    void cancelAllOperations();
    // Blocks until nothing is queued or running. A suspended queue with queued work would
    // wait for ever; that is the caller's mistake, as with the platform's queue.
    void waitUntilAllOperationsAreFinished();
    // Operations and barriers added and not yet finished.
    std::size_t operationCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace glimmora::dispatch
