/*
 * Checks the executor against a real event loop: which thread runs the blocks, in what order, and
 * what happens to those left over. The fixture's blocks append their number and thread id under a
 * mutex, and nothing is recorded until a test pumps events. Each executor is local to its test
 * body, so it goes before the fixture members that its blocks write to.
 */
#include "platform/qt/QtMainQueueExecutor.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "testsupport/TestApplication.h"

namespace glimmora::qt {
namespace {

[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

using namespace std::chrono_literals;
using testsupport::processEventsUntil;
using testsupport::testApplication;

class QtMainQueueExecutorTest : public ::testing::Test {
protected:
    void SetUp() override { testApplication(); }

    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;

    dispatch::Block record(int n) {
        return [this, n] {
            std::lock_guard lock(mutex);
            order.push_back(n);
            threads.push_back(std::this_thread::get_id());
        };
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return order.size();
    }
};

TEST_F(QtMainQueueExecutorTest, BlocksPostedFromAnotherThreadRunOnTheGuiThreadInOrder) {
    QtMainQueueExecutor executor;
    constexpr int kBlocks = 200;
    std::thread poster([&] {
        for (int i = 0; i < kBlocks; ++i) {
            executor.post(record(i));
        }
    });
    poster.join();

    ASSERT_TRUE(processEventsUntil([&] { return count() == kBlocks; }));
    // The poster has been joined and all 200 blocks have run, so the vectors are read without the
    // lock.
    for (int i = 0; i < kBlocks; ++i) {
        EXPECT_EQ(order[i], i);
        EXPECT_EQ(threads[i], std::this_thread::get_id());
    }
}

TEST_F(QtMainQueueExecutorTest, PostDoesNotRunTheBlockItself) {
    QtMainQueueExecutor executor;
    executor.post(record(1));
    EXPECT_EQ(count(), 0u);
    ASSERT_TRUE(processEventsUntil([&] { return count() == 1; }));
}

TEST_F(QtMainQueueExecutorTest, PostAfterRunsOnTheGuiThreadAfterLaterPlainPosts) {
    QtMainQueueExecutor executor;
    std::thread poster([&] {
        executor.postAfter(50ms, record(2));
        executor.postAfter(-5ms, record(1));
    });
    poster.join();
    // Posted last but runs first: the two earlier calls only start timers when their turn comes,
    // and those need a further pass of the event loop. The -5 ms delay counts as zero, so block 1
    // still precedes block 2.
    executor.post(record(0));

    ASSERT_TRUE(processEventsUntil([&] { return count() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (auto id : threads) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
}

TEST_F(QtMainQueueExecutorTest, DrivesTheMainQueue) {
    QtMainQueueExecutor executor;
    dispatch::MainQueue::setExecutor(&executor);
    std::atomic<bool> onMain{false};
    std::atomic<int> ran{0};
    std::thread worker([&] {
        dispatch::MainQueue::async([&] {
            onMain = dispatch::MainQueue::isMainThread();
            ++ran;
        });
        dispatch::MainQueue::asyncAfter(10ms, [&] { ++ran; });
    });
    worker.join();
    const bool done = processEventsUntil([&] { return ran == 2; });
    // Uninstalled before the assertion, because a failed ASSERT_TRUE returns at once and would
    // destroy the executor while the main queue still points to it.
    dispatch::MainQueue::setExecutor(nullptr);
    ASSERT_TRUE(done);
    EXPECT_TRUE(onMain);
}

TEST_F(QtMainQueueExecutorTest, BlocksNotRunWhenTheExecutorGoesAreDropped) {
    {
        QtMainQueueExecutor executor;
        executor.post(record(1));
        executor.postAfter(1ms, record(2));
    }
    // The fence is queued later on the same thread, so once it has run, block 1 would have run too
    // had it survived. Block 2 never gets a timer, since the call that starts it was queued on the
    // destroyed context.
    QtMainQueueExecutor fence;
    std::atomic<bool> fenced{false};
    fence.post([&] { fenced = true; });
    ASSERT_TRUE(processEventsUntil([&] { return fenced.load(); }));
    EXPECT_EQ(count(), 0u);
}

}  // namespace
}  // namespace glimmora::qt
