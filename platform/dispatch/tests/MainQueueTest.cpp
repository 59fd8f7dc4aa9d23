/*
 * Drives MainQueue, which passes blocks posted from any thread to the executor installed at the
 * time and keeps them while there is none. ManualMainLoop plays the executor in most tests, and
 * the test thread pumps it with runUntil, runFor or drain. RecordingExecutor only stores what it
 * is given, so the delays can be inspected. The executor and the declared main thread are shared
 * by the whole process, so tests that set them by hand end with no executor and with their own
 * thread as main.
 */
#include "platform/dispatch/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/Fences.h"

namespace glimmora::dispatch {
namespace {

using namespace std::chrono_literals;

// Records what the bridge hands to an executor instead of running it.
class RecordingExecutor : public MainQueue::Executor {
public:
    void post(Block block) override {
        std::lock_guard lock(mutex_);
        // Each block gets one entry, zero for a plain post, so delays() lists everything in
        // arrival order. runAll leaves this list alone.
        delays_.push_back(Clock::duration::zero());
        blocks_.push_back(std::move(block));
    }
    void postAfter(Clock::duration delay, Block block) override {
        std::lock_guard lock(mutex_);
        delays_.push_back(delay);
        blocks_.push_back(std::move(block));
    }
    std::vector<Clock::duration> delays() {
        std::lock_guard lock(mutex_);
        return delays_;
    }
    void runAll() {
        // The blocks are swapped out and run without the lock, since one that posted to this
        // executor again would otherwise deadlock on mutex_. Such a block waits for the next
        // runAll. Delays are ignored.
        std::vector<Block> blocks;
        {
            std::lock_guard lock(mutex_);
            blocks.swap(blocks_);
        }
        for (auto& block : blocks) {
            block();
        }
    }

private:
    std::mutex mutex_;
    std::vector<Clock::duration> delays_;
    std::vector<Block> blocks_;
};

TEST(MainQueueTest, BlocksFromAnyThreadRunOnTheMainThreadInOrder) {
    ManualMainLoop loop;
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> seen;  // only touched on the main thread
    bool allOnMain = true;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) {
            MainQueue::async([&, i] {
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                seen.push_back(i);
            });
        }
    });
    // The poster has finished before the loop is pumped, so all 100 blocks are already in line and
    // must come out as 0 to 99.
    poster.join();
    EXPECT_TRUE(loop.runUntil([&] { return seen.size() == 100; }, testsupport::kFenceTimeout));
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    }
}

TEST(MainQueueTest, DelayedBlocksRunByDueTimeAndNoEarlier) {
    ManualMainLoop loop;
    std::vector<std::string> seen;
    // Taken before the delayed post, so the due time is at least 300ms after it and the check at
    // the end cannot fail through measuring alone.
    const auto submitted = Clock::now();
    Clock::time_point lateRanAt;
    MainQueue::asyncAfter(300ms, [&] {
        lateRanAt = Clock::now();
        seen.push_back("late");
    });
    MainQueue::asyncAfter(100ms, [&] { seen.push_back("soon"); });
    // Submitted as late, soon, now and expected in the reverse order, so running by submission
    // order would fail.
    MainQueue::async([&] { seen.push_back("now"); });
    EXPECT_TRUE(loop.runUntil([&] { return seen.size() == 3; }, testsupport::kFenceTimeout));
    EXPECT_EQ(seen, (std::vector<std::string>{"now", "soon", "late"}));
    EXPECT_GE(lateRanAt - submitted, 300ms);
}

TEST(MainQueueTest, DrainRunsWhatIsDueIncludingWhatThoseBlocksPost) {
    ManualMainLoop loop;
    int ran = 0;
    bool delayedRan = false;
    MainQueue::asyncAfter(1h, [&] { delayedRan = true; });
    MainQueue::async([&] {
        ++ran;
        MainQueue::async([&] { ++ran; });
    });
    // Counts two: the posted block and the one it posts while draining. The hour-long block is not
    // due and stays out, and the second drain finds nothing.
    EXPECT_EQ(loop.drain(), 2u);
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(delayedRan);
    EXPECT_EQ(loop.drain(), 0u);
}

TEST(MainQueueTest, BlocksPostedWithoutAnExecutorWaitForTheNextOne) {
    std::vector<std::string> seen;
    {
        // A loop that comes and goes leaves no executor behind, so the next two blocks have to be
        // kept until another loop appears.
        ManualMainLoop first;
    }
    MainQueue::async([&] { seen.push_back("plain"); });
    MainQueue::asyncAfter(20ms, [&] { seen.push_back("delayed"); });
    EXPECT_TRUE(seen.empty());
    ManualMainLoop next;
    EXPECT_TRUE(next.runUntil([&] { return seen.size() == 2; }, testsupport::kFenceTimeout));
    EXPECT_EQ(seen, (std::vector<std::string>{"plain", "delayed"}));
}

TEST(MainQueueTest, AnExecutorGetsTheRemainingDelayOfKeptBlocks) {
    MainQueue::setExecutor(nullptr);
    int ran = 0;
    MainQueue::asyncAfter(1h, [&] { ++ran; });
    MainQueue::async([&] { ++ran; });
    RecordingExecutor executor;
    // Installing the executor hands over the kept blocks on the spot. It is removed again right
    // away, so that MainQueue does not hold a pointer to a local that is about to die.
    MainQueue::setExecutor(&executor);
    MainQueue::setExecutor(nullptr);
    const auto delays = executor.delays();
    ASSERT_EQ(delays.size(), 2u);
    // The hour counts from the post, not from the handover, so the executor receives an hour less
    // the time the block was kept: at most 1h, and well above 59 minutes here.
    EXPECT_GT(delays[0], 59min);
    EXPECT_LE(delays[0], 1h);
    EXPECT_EQ(delays[1], Clock::duration::zero());
    executor.runAll();
    EXPECT_EQ(ran, 2);
}

TEST(MainQueueTest, RunUntilGivesUpAfterItsTimeout) {
    ManualMainLoop loop;
    EXPECT_FALSE(loop.runUntil([] { return false; }, 20ms));
    std::atomic<bool> flag{false};
    std::thread setter([&] { flag = true; });  // posts nothing; runUntil still notices
    EXPECT_TRUE(loop.runUntil([&] { return flag.load(); }, testsupport::kFenceTimeout));
    setter.join();
}

TEST(MainQueueTest, RunForRunsTheBlocksThatFallDueMeanwhile) {
    ManualMainLoop loop;
    bool early = false;
    bool late = false;
    MainQueue::asyncAfter(5ms, [&] { early = true; });
    MainQueue::asyncAfter(1h, [&] { late = true; });
    loop.runFor(50ms);
    EXPECT_TRUE(early);
    EXPECT_FALSE(late);
}

TEST(MainQueueTest, TheMainThreadIsTheOneDeclared) {
    {
        ManualMainLoop loop;
        EXPECT_TRUE(MainQueue::isMainThread());
        // Starts as the opposite of what is expected, so the test cannot pass without the other
        // thread's answer. The two flags further down do the same.
        bool elsewhere = true;
        std::thread other([&] { elsewhere = MainQueue::isMainThread(); });
        other.join();
        EXPECT_FALSE(elsewhere);
    }
    bool declaredThreadIsMain = false;
    bool callerIsMain = true;
    std::thread other([&] {
        RecordingExecutor executor;
        MainQueue::setExecutor(&executor, std::this_thread::get_id());
        declaredThreadIsMain = MainQueue::isMainThread();
        // Removes the executor before it goes out of scope but keeps this thread declared as main,
        // which is why the test thread then finds that it is not.
        MainQueue::setExecutor(nullptr, std::this_thread::get_id());
    });
    other.join();
    callerIsMain = MainQueue::isMainThread();
    MainQueue::setExecutor(nullptr);  // this thread again
    EXPECT_TRUE(declaredThreadIsMain);
    EXPECT_FALSE(callerIsMain);
    EXPECT_TRUE(MainQueue::isMainThread());
}

}  // namespace
}  // namespace glimmora::dispatch
