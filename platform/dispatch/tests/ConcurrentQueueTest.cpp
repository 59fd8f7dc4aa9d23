/*
 * Exercises ConcurrentQueue as a reader-writer scheme: sync blocks are the reads, asyncBarrier and
 * syncBarrier blocks the writes. Several tests leave plain variables unguarded and let the queue's
 * ordering protect them, so a broken order shows up as a wrong value. Gates and a Rendezvous hold
 * blocks at known points, which forces the overlaps under test instead of leaving them to timing.
 * The last tests cover nesting and destruction, including a queue destroyed by its own block.
 */
#include "platform/dispatch/ConcurrentQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "testsupport/Fences.h"

namespace glimmora::dispatch {
namespace {

using testsupport::Gate;
using testsupport::Rendezvous;

TEST(ConcurrentQueueTest, KeepsItsLabel) {
    ConcurrentQueue queue("com.Korvane.Glimmora.index_access");
    EXPECT_EQ(queue.label(), "com.Korvane.Glimmora.index_access");
}

TEST(ConcurrentQueueTest, ReadsRunOnTheCallersThreadAndOverlap) {
    ConcurrentQueue queue("overlap");
    queue.asyncBarrier([] {});  // reads behind a barrier still overlap each other
    constexpr int kReaders = 4;
    Rendezvous allInside(kReaders);
    // Elements are int, not bool: the readers write neighbouring slots at the same time, and
    // vector<bool> would pack those into shared bytes and make the writes race.
    std::vector<int> metOthers(kReaders, 0);
    std::vector<int> onOwnThread(kReaders, 0);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            const auto caller = std::this_thread::get_id();
            queue.sync([&] {
                // Each read stays inside until every other one is inside too.
                metOthers[static_cast<std::size_t>(r)] = allInside.arriveAndWait() ? 1 : 0;
                onOwnThread[static_cast<std::size_t>(r)] = std::this_thread::get_id() == caller ? 1 : 0;
            });
        });
    }
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(metOthers, std::vector<int>(kReaders, 1));
    EXPECT_EQ(onOwnThread, std::vector<int>(kReaders, 1));
}

TEST(ConcurrentQueueTest, AReadAfterABarrierSeesItsChange) {
    ConcurrentQueue queue("read after barrier");
    int value = 0;  // unguarded on purpose: the queue orders every access
    for (int i = 1; i <= 500; ++i) {
        queue.asyncBarrier([&value, i] { value = i; });
        // The read lines up behind the barrier just submitted. In round 3 it must see 3; a 2 would
        // mean it overtook the barrier, and -1 that it never ran.
        int seen = -1;
        queue.sync([&] { seen = value; });
        ASSERT_EQ(seen, i);
    }
}

TEST(ConcurrentQueueTest, ABarrierWaitsForEarlierReadsAndHoldsBackLaterOnes) {
    ConcurrentQueue queue("barrier");
    Gate readStarted;
    Gate releaseRead;
    bool earlierReadFinished = false;
    int value = 0;
    std::thread earlier([&] {
        queue.sync([&] {
            readStarted.open();
            releaseRead.wait();
            earlierReadFinished = true;
        });
    });
    // The read must be inside its block before the barrier is submitted, or the barrier could go
    // first and have nothing to wait for.
    ASSERT_TRUE(readStarted.wait());

    bool barrierSawReadFinished = false;
    std::thread::id barrierThread;
    queue.asyncBarrier([&] {
        barrierSawReadFinished = earlierReadFinished;
        barrierThread = std::this_thread::get_id();
        value = 42;
    });
    int laterSaw = 0;
    // Submitted after the barrier, while the first read still holds the queue, so this read has to
    // wait for both. Seeing 0 would mean it slipped past the barrier.
    std::thread later([&] { queue.sync([&] { laterSaw = value; }); });

    releaseRead.open();
    earlier.join();
    later.join();
    EXPECT_TRUE(barrierSawReadFinished);
    EXPECT_EQ(laterSaw, 42);
    // barrierThread was written on another thread, so it is fetched through the queue, behind the
    // barrier. The ids must differ because an asynchronous barrier does not borrow its submitter's
    // thread.
    std::thread::id seenBarrierThread;
    queue.sync([&] { seenBarrierThread = barrierThread; });
    EXPECT_NE(seenBarrierThread, std::this_thread::get_id());
}

TEST(ConcurrentQueueTest, BarriersRunAloneInSubmissionOrderWhileReadersHammer) {
    ConcurrentQueue queue("hammer");
    std::vector<int> log;  // unguarded on purpose
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            // Each reader remembers the last size it saw. Barriers only append, so a smaller size
            // later would mean a read ran out of order or in the middle of a write.
            std::size_t lastSize = 0;
            while (!stop.load()) {
                queue.sync([&] {
                    EXPECT_GE(log.size(), lastSize);
                    lastSize = log.size();
                });
            }
        });
    }
    for (int i = 0; i < 500; ++i) {
        queue.asyncBarrier([&log, i] { log.push_back(i); });
    }
    std::vector<int> snapshot;
    // This read stands behind all 500 barriers, so the copy must be complete. The readers are
    // stopped only afterwards, which keeps them competing for as long as barriers are pending.
    queue.sync([&] { snapshot = log; });
    stop = true;
    for (auto& reader : readers) {
        reader.join();
    }
    // ASSERT, not EXPECT: the loop below indexes 500 elements and must not run on a shorter copy.
    ASSERT_EQ(snapshot.size(), 500u);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(snapshot[static_cast<std::size_t>(i)], i);
    }
}

TEST(ConcurrentQueueTest, SyncBarrierRunsOnTheCallerAfterEarlierBarriers) {
    ConcurrentQueue queue("sync barrier");
    std::vector<int> log;
    for (int i = 0; i < 50; ++i) {
        queue.asyncBarrier([&log, i] { log.push_back(i); });
    }
    std::size_t seen = 0;
    std::thread::id ranOn;
    // Barriers 0 to 49 come first, so the block finds 50 entries; its own push makes 51, which the
    // read at the end confirms.
    queue.syncBarrier([&] {
        seen = log.size();
        ranOn = std::this_thread::get_id();
        log.push_back(50);
    });
    EXPECT_EQ(seen, 50u);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    std::size_t after = 0;
    queue.sync([&] { after = log.size(); });
    EXPECT_EQ(after, 51u);
}

TEST(ConcurrentQueueTest, AReadInsideItsOwnBlockRunsAtOnce) {
    ConcurrentQueue queue("nested");
    int value = 0;
    int seenInRead = -1;
    int seenInBarrier = -1;
    // If the inner sync queued up like any other, it would wait for the outer block, which is
    // itself waiting for the inner one. It has to run at once, inside a barrier as well as inside
    // a read.
    queue.syncBarrier([&] {
        value = 7;
        queue.sync([&] { seenInBarrier = value; });
    });
    queue.sync([&] { queue.sync([&] { seenInRead = value; }); });
    EXPECT_EQ(seenInBarrier, 7);
    EXPECT_EQ(seenInRead, 7);
}

TEST(ConcurrentQueueTest, DestructionRunsTheBarriersAlreadySubmitted) {
    int count = 0;
    {
        ConcurrentQueue queue("drain");
        for (int i = 0; i < 200; ++i) {
            queue.asyncBarrier([&count] { ++count; });
        }
    }
    // Unlike SerialQueue, which drops what has not started, this destructor runs every submitted
    // barrier. A plain int is enough because all of them have ended by now.
    EXPECT_EQ(count, 200);
}

TEST(ConcurrentQueueTest, CanBeDestroyedFromInsideItsOwnBarrier) {
    // Two levels of ownership: the shared_ptr copy in the barrier's capture keeps the unique_ptr
    // reachable, and resetting that unique_ptr destroys the queue while the barrier is still
    // running.
    auto holder = std::make_shared<std::unique_ptr<ConcurrentQueue>>(std::make_unique<ConcurrentQueue>("self"));
    Gate go;
    Gate destroyed;
    Gate laterRan;
    ConcurrentQueue& queue = **holder;
    queue.asyncBarrier([holder, &go, &destroyed] {
        // Holds the barrier back until the second one is submitted through the reference, which
        // would dangle once the queue is gone.
        go.wait();
        holder->reset();
        destroyed.open();
    });
    queue.asyncBarrier([&] { laterRan.open(); });
    holder.reset();  // from here on only the barrier owns the queue
    go.open();
    EXPECT_TRUE(destroyed.wait());
    EXPECT_TRUE(laterRan.wait());  // already submitted, so it still runs
}

TEST(ConcurrentQueueTest, CanBeDestroyedFromInsideItsOwnSyncBlocks) {
    auto queue = std::make_unique<ConcurrentQueue>("self sync");
    queue->asyncBarrier([] {});
    // The queue dies while its own syncBarrier call is still on the stack, so after the block that
    // call may touch only state that outlives the queue object.
    queue->syncBarrier([&] { queue.reset(); });
    EXPECT_EQ(queue, nullptr);
    queue = std::make_unique<ConcurrentQueue>("self read");
    queue->sync([&] { queue.reset(); });
    EXPECT_EQ(queue, nullptr);
}

TEST(ConcurrentQueueTest, SyncBarrierFromItsOwnBlockStopsTheProcess) {
    // The threadsafe style starts the death test's child by running the test binary afresh, not by
    // carrying on after a fork, which matters in a process that has used threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ConcurrentQueue queue("reentrant");
            queue.sync([&] { queue.syncBarrier([] {}); });
        },
        "ConcurrentQueue::syncBarrier called from one of the queue's own blocks");
}

}  // namespace
}  // namespace glimmora::dispatch
