/*
 * Checks the order, mutual exclusion, delays and teardown of SerialQueue's blocks, using real
 * threads. Several tests let blocks write plain local variables and read them back after a final
 * sync, which waits for the earlier blocks and so makes the unguarded reads sound. Where the
 * outcome depends on timing, a Gate holds a block at a chosen point until another thread or a
 * destructor lets it go on.
 */
#include "platform/dispatch/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "testsupport/Fences.h"

namespace glimmora::dispatch {
namespace {

using namespace std::chrono_literals;
using testsupport::Gate;
using testsupport::onRelease;

TEST(SerialQueueTest, KeepsItsLabel) {
    SerialQueue queue("com.korvane.glimmora.progressQueue");
    EXPECT_EQ(queue.label(), "com.korvane.glimmora.progressQueue");
}

TEST(SerialQueueTest, RunsAsyncBlocksOneAtATimeInSubmissionOrder) {
    SerialQueue queue("order");
    std::vector<int> seen;  // unguarded on purpose: one block at a time
    for (int i = 0; i < 1000; ++i) {
        // The index is captured by value, since the loop may have moved on by the time the block
        // runs.
        queue.async([&seen, i] { seen.push_back(i); });
    }
    std::vector<int> snapshot;
    // Works as a barrier: queued after all 1000 blocks, it copies the vector only once they have
    // run.
    queue.sync([&] { snapshot = seen; });
    ASSERT_EQ(snapshot.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(snapshot[static_cast<std::size_t>(i)], i);
    }
}

TEST(SerialQueueTest, SyncRunsOnTheCallersThreadAfterEverythingBefore) {
    SerialQueue queue("sync");
    Gate release;
    bool asyncDone = false;
    queue.async([&] {
        release.wait();
        asyncDone = true;
    });
    std::thread::id ranOn;
    bool sawAsync = false;
    // The test's own thread is about to block inside sync, so another thread has to open the gate
    // that the async block waits at.
    std::thread opener([&] { release.open(); });
    queue.sync([&] {
        ranOn = std::this_thread::get_id();
        sawAsync = asyncDone;
    });
    opener.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(sawAsync);
}

TEST(SerialQueueTest, SyncAndAsyncFromManyThreadsNeverOverlap) {
    SerialQueue queue("exclusive");
    long counter = 0;  // unguarded on purpose: the queue is the lock
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Mixes both kinds of call within a thread and between threads: even-numbered
                // threads start with sync, odd ones with async, and each makes 150 of either. A
                // lost or overlapping increment would leave the total short of 6 * 300 = 1800.
                if ((i + t) % 2 == 0) {
                    queue.sync([&] { ++counter; });
                } else {
                    queue.async([&] { ++counter; });
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    long total = 0;
    // Joining the threads only shows that their blocks were submitted; this sync waits for the
    // async ones still queued.
    queue.sync([&] { total = counter; });
    EXPECT_EQ(total, kThreads * kRounds);
}

TEST(SerialQueueTest, AsyncAfterRunsNoEarlierThanItsDelay) {
    std::promise<Clock::time_point> ran;
    SerialQueue queue("delay");
    // Read before submitting, so the measured span contains the whole delay and cannot come out
    // shorter through test overhead.
    const auto submitted = Clock::now();
    queue.asyncAfter(30ms, [&] { ran.set_value(Clock::now()); });
    auto future = ran.get_future();
    // The bounded wait turns a block that never runs into a failure instead of a hang in get().
    ASSERT_EQ(future.wait_for(testsupport::kFenceTimeout), std::future_status::ready);
    EXPECT_GE(future.get() - submitted, 30ms);
}

TEST(SerialQueueTest, DelayedBlocksRunByDueTimeAndInOrderWithTheRest) {
    SerialQueue queue("delays");
    std::vector<std::string> seen;  // touched only by the queue's blocks
    Gate done;
    // Submitted first but due last, so plain submission order would fail the test. The two 100ms
    // blocks show that near-equal due times keep the order of submission.
    queue.asyncAfter(400ms, [&] {
        seen.push_back("late");
        done.open();
    });
    queue.asyncAfter(100ms, [&] { seen.push_back("soon 1"); });
    queue.asyncAfter(100ms, [&] { seen.push_back("soon 2"); });
    queue.async([&] { seen.push_back("now"); });
    ASSERT_TRUE(done.wait());
    std::vector<std::string> snapshot;
    queue.sync([&] { snapshot = seen; });
    EXPECT_EQ(snapshot, (std::vector<std::string>{"now", "soon 1", "soon 2", "late"}));
}

TEST(SerialQueueTest, IsCurrentOnlyInsideItsOwnBlocks) {
    SerialQueue queue("current");
    SerialQueue other("other");
    EXPECT_FALSE(queue.isCurrent());
    bool inAsync = false;
    // Starts out true so that the later check passes only if the block really stored false.
    bool otherInAsync = true;
    bool nested = false;
    queue.async([&] {
        inAsync = queue.isCurrent();
        otherInAsync = other.isCurrent();
        // A sync block runs on its caller's thread, here inside a block of the first queue, so
        // both queues count as current at once.
        other.sync([&] { nested = queue.isCurrent() && other.isCurrent(); });
    });
    bool inSync = false;
    queue.sync([&] { inSync = queue.isCurrent(); });
    EXPECT_TRUE(inAsync);
    EXPECT_FALSE(otherInAsync);
    EXPECT_TRUE(nested);
    EXPECT_TRUE(inSync);
    EXPECT_FALSE(queue.isCurrent());
}

// The running block ends through a gate that the pending block's destruction opens. The destructor
// therefore has to discard pending blocks before it waits for the running one; in the opposite
// order each would wait for the other.
TEST(SerialQueueTest, DestructionDiscardsPendingBlocksAndWaitsForTheRunningOne) {
    auto queue = std::make_unique<SerialQueue>("teardown");
    Gate started;
    Gate captureReleased;
    std::atomic<bool> runningFinished{false};
    std::atomic<bool> pendingRan{false};
    std::atomic<bool> delayedRan{false};
    queue->async([&] {
        started.open();
        // Ends only once the destructor has let go of the pending block.
        captureReleased.wait();
        runningFinished = true;
    });
    queue->async([&pendingRan, guard = onRelease([&] { captureReleased.open(); })] { pendingRan = true; });
    queue->asyncAfter(1h, [&] { delayedRan = true; });
    // Without this wait the first block could still be pending at the reset and be discarded along
    // with the others.
    ASSERT_TRUE(started.wait());
    queue.reset();
    EXPECT_TRUE(runningFinished);
    EXPECT_FALSE(pendingRan);
    EXPECT_FALSE(delayedRan);
}

TEST(SerialQueueTest, CanBeDestroyedFromInsideItsOwnAsyncBlock) {
    auto holder = std::make_shared<std::unique_ptr<SerialQueue>>(std::make_unique<SerialQueue>("self"));
    Gate go;
    Gate destroyed;
    std::atomic<bool> laterRan{false};
    // Taken while the local holder is still set, because the second submission needs the queue and
    // the block owns a share of the same holder.
    SerialQueue& queue = **holder;
    queue.async([holder, &go, &destroyed] {
        // Keeps the block from destroying the queue before the second block has been submitted to
        // it.
        go.wait();
        holder->reset();
        destroyed.open();
    });
    queue.async([&] { laterRan = true; });
    holder.reset();  // from here on only the block owns the queue
    go.open();
    EXPECT_TRUE(destroyed.wait());
    EXPECT_FALSE(laterRan);
}

TEST(SerialQueueTest, CanBeDestroyedFromInsideItsOwnSyncBlock) {
    auto queue = std::make_unique<SerialQueue>("self sync");
    queue->async([] {});
    // The queue is deleted while its own sync call is still on the stack, so sync must not touch
    // the queue's members once the block has returned.
    queue->sync([&] { queue.reset(); });
    EXPECT_EQ(queue, nullptr);
}

TEST(SerialQueueTest, SyncFromItsOwnBlockStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SerialQueue queue("reentrant");
            queue.sync([&] { queue.sync([] {}); });
        },
        "SerialQueue::sync called from one of the queue's own blocks");
}

}  // namespace
}  // namespace glimmora::dispatch
