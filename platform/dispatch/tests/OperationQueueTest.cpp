/*
 * Checks OperationQueue together with its Operation objects: how many run at once, in which order,
 * and what suspending, dependencies, barriers, cancelling, quality of service and destruction do
 * to them. Tests that need a fixed line-up suspend the queue, add everything and then resume;
 * tests that need an operation caught halfway hold it with a Gate. Results are mostly read after
 * waitUntilAllOperationsAreFinished, which also orders the blocks' writes before the test's reads.
 * Where a count or flag could be right by accident, its starting value is one that the expectation
 * rejects.
 */
#include "platform/dispatch/OperationQueue.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "testsupport/Fences.h"

namespace glimmora::dispatch {
namespace {

using testsupport::Counter;
using testsupport::Gate;
using testsupport::onRelease;
using testsupport::Rendezvous;

// Start order, as the blocks record it.
class Log {
public:
    void add(int value) {
        std::lock_guard lock(mutex_);
        values_.push_back(value);
    }
    std::vector<int> values() {
        std::lock_guard lock(mutex_);
        return values_;
    }

private:
    std::mutex mutex_;
    std::vector<int> values_;
};

// iota(3) gives {0, 1, 2}, the log that three operations leave when they start in the order added.
std::vector<int> iota(int count) {
    std::vector<int> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        values[static_cast<std::size_t>(i)] = i;
    }
    return values;
}

// On Linux niceness belongs to each thread, and PRIO_PROCESS accepts a thread id, so this reads
// the calling thread alone. A higher value means a lower priority.
int currentNiceness() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); }

TEST(OperationQueueTest, DefaultsToTheProcessorCount) {
    OperationQueue queue("default");
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
    const int processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    EXPECT_EQ(queue.maxConcurrentOperationCount(), processors);
    queue.setMaxConcurrentOperationCount(3);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), 3);
    // Zero does not stop the queue; it brings back the default.
    queue.setMaxConcurrentOperationCount(0);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), processors);
    EXPECT_FALSE(queue.isSuspended());
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueueTest, RunsUpToTheMaximumAtOnceAndNeverMore) {
    for (const int maximum : {1, 2, 3}) {
        SCOPED_TRACE(maximum);
        OperationQueue queue("bounded");
        queue.setMaxConcurrentOperationCount(maximum);
        std::atomic<int> running{0};
        std::atomic<int> peak{0};
        // The first `maximum` operations stay until all of them run: the bound is reached.
        Rendezvous first(maximum);
        std::atomic<int> failedToMeet{0};
        // With a maximum of 3 this adds 12 operations: the first three meet and show that the
        // bound is reached, and the other nine give the queue chances to exceed it.
        for (int i = 0; i < 4 * maximum; ++i) {
            queue.addOperation([&, i] {
                const int now = ++running;
                int seen = peak.load();
                // Raises peak to now unless it is already as high. A failed exchange reloads seen:
                // with now at 2 and peak at 1 the loop stores 2, but if another operation stored 3
                // in between, seen becomes 3 and the loop ends.
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                }
                if (i < maximum && !first.arriveAndWait()) {
                    ++failedToMeet;
                }
                --running;
            });
        }
        // The counters and the rendezvous are declared after the queue and so are destroyed before
        // it; waiting here keeps the blocks from using them after that.
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(peak.load(), maximum);
        EXPECT_EQ(failedToMeet.load(), 0);
        EXPECT_EQ(queue.operationCount(), 0u);
    }
}

TEST(OperationQueueTest, ReusesItsThreadsInsteadOfOneThreadPerOperation) {
    OperationQueue queue("reuse");
    queue.setMaxConcurrentOperationCount(2);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 200; ++i) {
        queue.addOperation([&] {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    std::lock_guard lock(mutex);
    // One worker may get through all 200 before a second gets any, so a single thread is fine.
    // More than two would mean threads are not reused.
    EXPECT_GE(threads.size(), 1u);
    EXPECT_LE(threads.size(), 2u);
}

TEST(OperationQueueTest, StartsReadyOperationsInTheOrderAdded) {
    OperationQueue queue("fifo");
    queue.setMaxConcurrentOperationCount(1);
    // Suspended until the whole line stands, so that no operation starts while others are still
    // being added. With one slot, the order in the log is the order of starting.
    queue.setSuspended(true);
    Log log;
    for (int i = 0; i < 200; ++i) {
        queue.addOperation([&log, i] { log.add(i); });
    }
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(log.values(), iota(200));
}

TEST(OperationQueueTest, ASuspendedQueueStartsNothingUntilResumed) {
    OperationQueue queue("suspended");
    queue.setSuspended(true);
    EXPECT_TRUE(queue.isSuspended());
    std::atomic<int> ran{0};
    std::vector<std::shared_ptr<Operation>> operations;
    for (int i = 0; i < 5; ++i) {
        operations.push_back(Operation::make([&] { ++ran; }));
        queue.addOperation(operations.back());
    }
    queue.addBarrierBlock([&] { ++ran; });
    // The barrier counts like any other operation: five plus one.
    EXPECT_EQ(queue.operationCount(), 6u);
    for (const auto& operation : operations) {
        EXPECT_FALSE(operation->isExecuting());
        EXPECT_FALSE(operation->isFinished());
    }
    EXPECT_EQ(ran.load(), 0);
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 6);
    for (const auto& operation : operations) {
        EXPECT_TRUE(operation->isFinished());
    }
}

TEST(OperationQueueTest, SuspendingLetsRunningWorkFinishAndStartsNothingNew) {
    OperationQueue queue("suspend while running");
    queue.setMaxConcurrentOperationCount(1);
    Gate started;
    Gate release;
    // Stays running until released, so that the queue can be suspended at a moment when one
    // operation has started and the other has not.
    auto first = Operation::make([&] {
        started.open();
        release.wait();
    });
    std::atomic<bool> secondRan{false};
    auto second = Operation::make([&] { secondRan = true; });
    queue.addOperation(first);
    queue.addOperation(second);
    ASSERT_TRUE(started.wait());
    EXPECT_TRUE(first->isExecuting());
    // Suspending must come before the release; the other way round, the only slot could pick up
    // the second operation as soon as the first ended.
    queue.setSuspended(true);
    release.open();
    // Polls the operation itself, because waiting for the whole queue would never return: the
    // second operation stays pending while the queue is suspended.
    while (!first->isFinished()) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(second->isExecuting());
    EXPECT_FALSE(secondRan.load());
    // Only the pending operation is left, since a finished one no longer counts.
    EXPECT_EQ(queue.operationCount(), 1u);
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(secondRan.load());
}

TEST(OperationQueueTest, AnOperationStartsOnlyAfterItsDependencies) {
    OperationQueue queue("dependencies");
    // Four slots for three operations, so the limit cannot be what puts them in order.
    queue.setMaxConcurrentOperationCount(4);
    Log log;
    auto a = Operation::make([&] { log.add(1); });
    auto b = Operation::make([&] { log.add(2); });
    auto c = Operation::make([&] { log.add(3); });
    // The chain is a, then b, then c, and they are added in exactly the opposite order. Starting
    // them as added would log 3, 2, 1.
    c->addDependency(b);
    b->addDependency(a);
    queue.setSuspended(true);
    queue.addOperation(c);  // added first, yet it must wait for the others
    queue.addOperation(b);
    queue.addOperation(a);
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(log.values(), (std::vector<int>{1, 2, 3}));
}

TEST(OperationQueueTest, DependenciesWorkAcrossQueues) {
    OperationQueue first("first");
    OperationQueue second("second");
    Gate release;
    std::atomic<bool> producerDone{false};
    bool consumerSawProducer = false;
    auto producer = Operation::make([&] {
        release.wait();
        producerDone = true;
    });
    auto consumer = Operation::make([&] { consumerSawProducer = producerDone.load(); });
    consumer->addDependency(producer);
    // The consumer is queued before its dependency belongs to any queue, so the second queue must
    // hold it although it has free slots and nothing else to do.
    second.addOperation(consumer);
    first.addOperation(producer);
    // The producer cannot have finished while the gate is shut, so the consumer cannot have
    // started, however the threads are scheduled.
    EXPECT_FALSE(consumer->isExecuting());
    release.open();
    first.waitUntilAllOperationsAreFinished();
    second.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(consumerSawProducer);
}

TEST(OperationQueueTest, ACancelledOperationNeverRunsAndCountsAsFinished) {
    OperationQueue queue("cancel");
    queue.setSuspended(true);
    std::atomic<bool> cancelledRan{false};
    std::atomic<bool> dependentRan{false};
    auto cancelled = Operation::make([&] { cancelledRan = true; });
    auto dependent = Operation::make([&] { dependentRan = true; });
    dependent->addDependency(cancelled);
    queue.addOperation(cancelled);
    queue.addOperation(dependent);
    // The queue is still suspended, so the checks below show that cancelling finishes the
    // operation at once, without a worker. That satisfies the dependent operation, and the
    // cancellation does not spread to it.
    cancelled->cancel();
    EXPECT_TRUE(cancelled->isCancelled());
    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_FALSE(dependent->isCancelled());
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(cancelledRan.load());
    EXPECT_TRUE(dependentRan.load());
}

TEST(OperationQueueTest, AnOperationCancelledBeforeItIsAddedNeverRuns) {
    OperationQueue queue("cancel early");
    std::atomic<bool> ran{false};
    auto operation = Operation::make([&] { ran = true; });
    operation->cancel();
    // A cancelled operation may still be added. It must not leave the queue waiting for something
    // that will never run.
    queue.addOperation(operation);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(operation->isFinished());
}

TEST(OperationQueueTest, CancelAllOperationsDropsEverythingNotStarted) {
    OperationQueue queue("cancel all");
    queue.setSuspended(true);
    std::atomic<int> ran{0};
    for (int i = 0; i < 10; ++i) {
        queue.addOperation([&] { ++ran; });
    }
    queue.addBarrierBlock([&] { ++ran; });
    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 0u);
    queue.setSuspended(false);
    // Adds 100, not 1, so that leftovers show: a single cancelled block that still ran would make
    // the total 101.
    queue.addOperation([&] { ran += 100; });  // the queue itself goes on working
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 100);
}

TEST(OperationQueueTest, ABarrierRunsAloneBetweenWhatCameBeforeAndAfter) {
    OperationQueue queue("barrier");
    queue.setMaxConcurrentOperationCount(4);
    constexpr int kBefore = 3;
    constexpr int kAfter = 3;
    Rendezvous beforeTogether(kBefore);
    Gate releaseBefore;
    std::atomic<int> beforeFinished{0};
    std::atomic<int> afterStarted{0};
    std::atomic<bool> barrierDone{false};
    // The starting value -1 tells a barrier that never ran from one that correctly saw zero later
    // operations.
    std::atomic<int> barrierSawBefore{-1};
    std::atomic<int> barrierSawAfter{-1};
    std::atomic<int> afterSawBarrier{0};
    for (int i = 0; i < kBefore; ++i) {
        queue.addOperation([&] {
            beforeTogether.arriveAndWait();
            releaseBefore.wait();
            ++beforeFinished;
        });
    }
    queue.addBarrierBlock([&] {
        barrierSawBefore = beforeFinished.load();
        barrierSawAfter = afterStarted.load();
        barrierDone = true;
    });
    for (int i = 0; i < kAfter; ++i) {
        queue.addOperation([&] {
            // Counted before barrierDone is looked at, so an operation that starts too early can
            // be noticed from both sides: by the barrier and by itself.
            ++afterStarted;
            if (barrierDone.load()) {
                ++afterSawBarrier;
            }
        });
    }
    // Nothing can have finished yet, because the first three wait at the gate and hold up the
    // rest: 3 + 1 + 3 = 7.
    EXPECT_EQ(queue.operationCount(), static_cast<std::size_t>(kBefore + 1 + kAfter));
    releaseBefore.open();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(barrierSawBefore.load(), kBefore);
    EXPECT_EQ(barrierSawAfter.load(), 0);
    EXPECT_EQ(afterSawBarrier.load(), kAfter);
}

TEST(OperationQueueTest, NothingAddedWhileABarrierRunsStartsBeforeItEnds) {
    OperationQueue queue("running barrier");
    queue.setMaxConcurrentOperationCount(4);
    Gate barrierStarted;
    Gate releaseBarrier;
    std::atomic<bool> barrierDone{false};
    queue.addBarrierBlock([&] {
        barrierStarted.open();
        releaseBarrier.wait();
        barrierDone = true;
    });
    // From here the barrier is known to be running and three of the four slots are free, so only
    // the barrier can hold back what is added next.
    ASSERT_TRUE(barrierStarted.wait());
    std::atomic<int> sawBarrierDone{0};
    std::vector<std::shared_ptr<Operation>> later;
    for (int i = 0; i < 3; ++i) {
        later.push_back(Operation::make([&] { sawBarrierDone += barrierDone.load() ? 1 : 0; }));
        queue.addOperation(later.back());
    }
    // This is only a glance at one moment and could miss a start that comes slightly later. The
    // count at the end is the firm check, since each operation records whether the barrier was
    // done.
    for (const auto& operation : later) {
        EXPECT_FALSE(operation->isExecuting());
    }
    releaseBarrier.open();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(sawBarrierDone.load(), 3);
}

TEST(OperationQueueTest, OperationsReportTheirStateAsTheyGo) {
    OperationQueue queue("state");
    Gate inside;
    Gate release;
    auto operation = Operation::make([&] {
        inside.open();
        release.wait();
    });
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_FALSE(operation->isFinished());
    queue.addOperation(operation);
    // Once the gate is open the block is certainly inside, so the executing state can be checked
    // without a race; the second gate keeps it there.
    ASSERT_TRUE(inside.wait());
    EXPECT_TRUE(operation->isExecuting());
    EXPECT_EQ(queue.operationCount(), 1u);
    operation->cancel();  // too late: it has started
    release.open();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_TRUE(operation->isFinished());
}

TEST(OperationQueueTest, OperationsMayAddMoreWork) {
    OperationQueue queue("chain");
    Counter counter;
    // A std::function, so that the lambda can call itself through a reference. The links use that
    // reference after addLink returns, so the function has to live until the chain has ended.
    std::function<void(int)> addLink = [&](int remaining) {
        queue.addOperation([&, remaining] {
            counter.increment();
            if (remaining > 0) {
                addLink(remaining - 1);
            }
        });
    };
    addLink(20);
    // The links run with 20 down to 0 remaining, which makes 21 increments. Each one adds its
    // successor before it ends, so the queue does not look finished halfway along the chain.
    EXPECT_TRUE(counter.waitFor(21));
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(counter.value(), 21);
}

TEST(OperationQueueTest, BackgroundQualityOfServiceLowersItsThreads) {
    const int callerNiceness = currentNiceness();
    OperationQueue queue("background");
    queue.setQualityOfService(QualityOfService::Background);
    // -100 lies outside the range of niceness values, so if the operation never ran, the
    // comparison below would fail.
    std::atomic<int> niceness{-100};
    queue.addOperation([&] { niceness = currentNiceness(); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_GT(niceness.load(), callerNiceness);
    // The lowering must stay on the queue's threads and not reach the thread that asked for it.
    EXPECT_EQ(currentNiceness(), callerNiceness);
}

TEST(OperationQueueTest, ABackgroundOperationIsLoweredOnAnyQueue) {
    const int callerNiceness = currentNiceness();
    OperationQueue queue("mixed");
    // With one slot the second operation can well land on the thread that ran the background one,
    // so its policy shows whether the lowering was undone. Its niceness is not checked: on Linux a
    // thread without privileges usually cannot lower that value again.
    queue.setMaxConcurrentOperationCount(1);
    std::atomic<int> backgroundNiceness{-100};
    std::atomic<int> backgroundPolicy{-1};
    std::atomic<int> laterPolicy{-1};
    auto background = Operation::make([&] {
        backgroundNiceness = currentNiceness();
        // Zero stands for the calling thread.
        backgroundPolicy = sched_getscheduler(0);
    });
    background->setQualityOfService(QualityOfService::Background);
    queue.addOperation(background);
    queue.addOperation([&] { laterPolicy = sched_getscheduler(0); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_GT(backgroundNiceness.load(), callerNiceness);
    EXPECT_EQ(backgroundPolicy.load(), SCHED_BATCH);
    EXPECT_EQ(laterPolicy.load(), SCHED_OTHER);
}

TEST(OperationQueueTest, DestructionCancelsPendingWorkAndWaitsForRunningWork) {
    auto queue = std::make_unique<OperationQueue>("teardown");
    queue->setMaxConcurrentOperationCount(1);
    Gate started;
    Gate captureReleased;
    std::atomic<bool> runningFinished{false};
    std::atomic<bool> pendingRan{false};
    queue->addOperation([&] {
        started.open();
        // Ends only once the destructor has cancelled the pending operation.
        captureReleased.wait();
        runningFinished = true;
    });
    // The guard lives in the block's captures and opens the gate when they are released. The test
    // keeps its own pointer to the operation, so cancelling has to drop the block itself; merely
    // letting go of the operation would not open the gate.
    auto pending = Operation::make([&pendingRan, guard = onRelease([&] { captureReleased.open(); })] { pendingRan = true; });
    queue->addOperation(pending);
    ASSERT_TRUE(started.wait());
    // The destructor must cancel first and wait second. Cancelling drops the pending block, its
    // guard opens the gate, the running operation ends and the wait returns; in the other order
    // the running operation would still be waiting for that gate.
    queue.reset();
    EXPECT_TRUE(runningFinished.load());
    EXPECT_FALSE(pendingRan.load());
    EXPECT_TRUE(pending->isCancelled());
    EXPECT_TRUE(pending->isFinished());
}

TEST(OperationQueueTest, CanBeDestroyedFromInsideItsOwnOperation) {
    // The operation's capture shares the outer pointer, so it can still reach the inner one and
    // destroy the queue after the test has given up its own share.
    auto holder = std::make_shared<std::unique_ptr<OperationQueue>>(std::make_unique<OperationQueue>("self"));
    Gate go;
    Gate destroyed;
    std::atomic<bool> laterRan{false};
    OperationQueue& queue = **holder;
    queue.setMaxConcurrentOperationCount(1);
    queue.addOperation([holder, &go, &destroyed] {
        // Waits until the second operation has been added through the reference, which is valid
        // only while the queue exists.
        go.wait();
        // Runs the queue's destructor on a thread that is still busy with this operation, so the
        // destructor must not wait for it to end.
        holder->reset();
        destroyed.open();
    });
    queue.addOperation([&] { laterRan = true; });
    holder.reset();  // from here on only the operation owns the queue
    go.open();
    EXPECT_TRUE(destroyed.wait());
    // Pending operations are cancelled here, whereas ConcurrentQueue still runs the barriers
    // already submitted. The single slot kept this one from starting before the queue was
    // destroyed.
    EXPECT_FALSE(laterRan.load());
}

TEST(OperationQueueTest, AddingAnOperationTwiceStopsTheProcess) {
    // The queue uses threads, so the child process is started afresh and not continued from a fork
    // of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OperationQueue queue("twice");
            auto operation = Operation::make([] {});
            queue.addOperation(operation);
            queue.addOperation(operation);
        },
        "an operation can be added to a queue only once");
}

}  // namespace
}  // namespace glimmora::dispatch
