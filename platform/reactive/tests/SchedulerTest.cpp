/*
 * Checks when and on which thread scheduled work runs, for a hand-driven clock, inline execution,
 * a serial queue and the main queue. The first two are called directly and need no waiting. In the
 * queue tests a value travels from send through receiveOn or debounce to the sink, so the test
 * thread must wait for the queue or drive the main loop before it looks at the results.
 */
#include "platform/reactive/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/reactive/PassthroughSubject.h"
#include "platform/reactive/CurrentValueSubject.h"
#include "platform/reactive/VirtualTimeScheduler.h"

namespace glimmora::reactive {
namespace {

using namespace std::chrono_literals;

TEST(VirtualTimeScheduler, RunsDueBlocksInTimeOrderAndTiesInScheduleOrder) {
    VirtualTimeScheduler scheduler;
    const Clock::time_point start = scheduler.now();
    std::vector<std::string> log;
    // Each block logs its name and the virtual milliseconds elapsed when it runs, so one string
    // checks both the order and the clock reading.
    auto at = [&](const char* name) {
        return [&log, &scheduler, start, name] {
            log.push_back(std::string(name) + "@" +
                          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now() - start).count()));
        };
    };
    scheduler.scheduleAfter(30ms, at("c"));
    scheduler.scheduleAfter(10ms, at("a"));
    scheduler.schedule(at("now"));
    scheduler.scheduleAfter(10ms, at("b"));
    EXPECT_TRUE(log.empty());  // nothing runs until the clock is driven
    // The window from 0 to 20 ms covers now, a and b, while c waits at 30. The clock stands at
    // each block's due time while it runs, then moves on to the end of the window.
    EXPECT_EQ(scheduler.advance(20ms), 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"now@0", "a@10", "b@10"}));
    EXPECT_EQ(scheduler.now() - start, 20ms);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    // 20 + 10 lands exactly on c's due time, so the end of the window is inclusive.
    scheduler.advance(10ms);
    EXPECT_EQ(log.back(), "c@30");
}

TEST(VirtualTimeScheduler, BlocksScheduledByBlocksRunWhenTheyFallInsideTheWindow) {
    VirtualTimeScheduler scheduler;
    std::vector<int> ran;
    // Nested delays count from the virtual time of the running block, 10 ms, not from the end of
    // the window.
    scheduler.scheduleAfter(10ms, [&] {
        ran.push_back(1);
        scheduler.scheduleAfter(10ms, [&] { ran.push_back(2); });   // due at 20: inside
        scheduler.scheduleAfter(100ms, [&] { ran.push_back(3); });  // due at 110: outside
    });
    scheduler.advance(50ms);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    scheduler.advance(60ms);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(scheduler.runPending(), 0u);
}

TEST(ImmediateScheduler, RunsBlocksInline) {
    ImmediateScheduler scheduler;
    int ran = 0;
    scheduler.schedule([&] { ++ran; });
    scheduler.scheduleAfter(1h, [&] { ++ran; });
    EXPECT_EQ(ran, 2);
}

TEST(SerialQueueScheduler, DeliversOnTheQueueInOrder) {
    dispatch::SerialQueue queue("reactive.test.receive");
    SerialQueueScheduler scheduler(queue);
    PassthroughSubject<int> input;
    // The sink writes on the queue and the test thread reads, so both take this lock.
    std::mutex mutex;
    std::vector<int> received;
    bool allOnQueue = true;
    std::promise<void> done;
    Cancellable subscription = input.publisher().receiveOn(scheduler).sink(
        [&](const int& v) {
            std::lock_guard lock(mutex);
            allOnQueue = allOnQueue && queue.isCurrent();
            received.push_back(v);
        },
        [&] { done.set_value(); });
    for (int i = 0; i < 100; ++i) {
        input.send(i);
    }
    input.sendCompletion();
    // Completion follows the values through the same serial queue, so once it arrives all 100 have
    // been delivered.
    done.get_future().wait();
    std::lock_guard lock(mutex);
    EXPECT_TRUE(allOnQueue);
    ASSERT_EQ(received.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(received[static_cast<std::size_t>(i)], i);
    }
}

TEST(SerialQueueScheduler, DebouncesOnTheQueue) {
    dispatch::SerialQueue queue("reactive.test.debounce");
    SerialQueueScheduler scheduler(queue);
    PassthroughSubject<int> input;
    // A promise accepts one value and throws on a second, so this also requires the burst to
    // produce a single delivery.
    std::promise<int> first;
    Cancellable subscription = input.publisher().debounce(20ms, scheduler).sink([&](const int& v) {
        EXPECT_TRUE(queue.isCurrent());
        first.set_value(v);
    });
    // Sent from one block of the queue, so the burst is certainly shorter than the wait.
    queue.async([&] {
        for (int i = 1; i <= 10; ++i) {
            input.send(i);
        }
    });
    EXPECT_EQ(first.get_future().get(), 10);
    // get() can return while the sink's block is still finishing. The empty block runs behind it,
    // so the sink is done with the locals before they are destroyed.
    queue.sync([] {});
}

TEST(MainQueueScheduler, DeliversOnTheMainThread) {
    dispatch::ManualMainLoop loop;
    Published<int> value(1);
    std::vector<int> received;
    std::atomic<bool> onMain{true};
    Cancellable subscription = value.publisher()
                                   .receiveOn(MainQueueScheduler::shared())
                                   .sink([&](const int& v) {
                                       onMain = onMain && dispatch::MainQueue::isMainThread();
                                       received.push_back(v);
                                   });
    std::thread worker([&] { value.send(2); });
    // After the join, send(2) has returned, so the empty check below cannot pass merely because
    // the worker was slow.
    worker.join();
    EXPECT_TRUE(received.empty());  // nothing until the main loop runs
    loop.drain();
    EXPECT_EQ(received, (std::vector<int>{1, 2}));
    EXPECT_TRUE(onMain);
}

TEST(MainQueueScheduler, DebounceTimesOnTheMainLoop) {
    dispatch::ManualMainLoop loop;
    PassthroughSubject<int> input;
    std::vector<int> received;
    Cancellable subscription =
        input.publisher().debounce(10ms, MainQueueScheduler::shared()).sink([&](const int& v) { received.push_back(v); });
    input.send(1);
    input.send(2);
    // The debounce uses real time here, so the loop has to keep running; 10 s is only an upper
    // limit.
    EXPECT_TRUE(loop.runUntil([&] { return !received.empty(); }, 10s));
    EXPECT_EQ(received, (std::vector<int>{2}));
}

}  // namespace
}  // namespace glimmora::reactive
