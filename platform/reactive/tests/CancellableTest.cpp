/*
 * Tests the ownership rules of Cancellable and CancellableBag by counting how often the actions
 * run. The cases go from a single handle through moves and collections to actions that touch their
 * own handle or bag, and then to cancels from several threads. The counters are captured by
 * reference and declared before the handles, so an action run by a destructor still finds them
 * alive.
 */
#include "platform/reactive/Cancellable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace glimmora::reactive {
namespace {

TEST(Cancellable, EmptyHandleDoesNothing) {
    Cancellable empty;
    EXPECT_TRUE(empty.isCancelled());
    empty.cancel();
}

TEST(Cancellable, RunsItsActionOnceOnCancelOrDestruction) {
    int cancels = 0;
    {
        Cancellable c([&] { ++cancels; });
        EXPECT_FALSE(c.isCancelled());
        c.cancel();
        c.cancel();
        EXPECT_TRUE(c.isCancelled());
    }
    EXPECT_EQ(cancels, 1);
    { Cancellable dropped([&] { ++cancels; }); }
    EXPECT_EQ(cancels, 2);
}

TEST(Cancellable, MovingTransfersTheSubscription) {
    int cancels = 0;
    Cancellable a([&] { ++cancels; });
    Cancellable b(std::move(a));
    a.cancel();  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    EXPECT_EQ(cancels, 0);
    // The step of 10 tells the two actions apart: 10 shows that only the overwritten one ran, and
    // 11 that the moved one ran after it.
    Cancellable c([&] { cancels += 10; });
    c = std::move(b);  // cancels what c held
    EXPECT_EQ(cancels, 10);
    c.cancel();
    EXPECT_EQ(cancels, 11);
}

TEST(Cancellable, StoredHandlesLiveAsLongAsTheirCollection) {
    int cancels = 0;
    {
        std::vector<Cancellable> holders;
        Cancellable([&] { ++cancels; }).store(holders);
        Cancellable second([&] { ++cancels; });
        second.store(holders);
        EXPECT_TRUE(second.isCancelled());  // now empty: the vector holds it
        EXPECT_EQ(holders.size(), 2u);
        EXPECT_EQ(cancels, 0);
    }
    EXPECT_EQ(cancels, 2);

    CancellableBag bag;
    Cancellable([&] { ++cancels; }).store(bag);
    bag.add(Cancellable([&] { ++cancels; }));
    EXPECT_EQ(bag.size(), 2u);
    bag.cancelAll();
    EXPECT_TRUE(bag.empty());
    EXPECT_EQ(cancels, 4);
    { CancellableBag dropped; dropped.add(Cancellable([&] { ++cancels; })); }
    EXPECT_EQ(cancels, 5);
}

TEST(Cancellable, CancelFromInsideItsOwnActionDoesNotDeadlock) {
    int cancels = 0;
    // Declared empty first so that the action can capture c by reference and reach the handle that
    // is running it.
    Cancellable c;
    c = Cancellable([&] {
        ++cancels;
        c.cancel();
    });
    c.cancel();
    EXPECT_EQ(cancels, 1);
}

TEST(Cancellable, ABagMayBeFilledFromACancellation) {
    CancellableBag bag;
    int cancels = 0;
    // The outer action adds a new handle while cancelAll is running. That handle stays in the bag
    // with its action not yet run, so it takes a second cancelAll to bring the count to 1.
    bag.add(Cancellable([&] { bag.add(Cancellable([&] { ++cancels; })); }));
    bag.cancelAll();
    EXPECT_EQ(bag.size(), 1u);
    bag.cancelAll();
    EXPECT_EQ(cancels, 1);
}

TEST(Cancellable, ConcurrentCancelsRunTheActionOnceAndAllReturnAfterIt) {
    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};
    std::promise<void> entered;
    std::promise<void> release;
    Cancellable c([&] {
        ++runs;
        entered.set_value();
        release.get_future().wait();
        finished = true;
    });
    std::thread first([&] { c.cancel(); });
    // Makes sure the first thread is inside the action before the second calls cancel. A second
    // run of the action would also fail on its own, since a promise can be set only once.
    entered.get_future().wait();
    std::atomic<bool> secondSawFinished{false};
    std::thread second([&] {
        c.cancel();  // waits for the running action
        secondSawFinished = finished.load();
    });
    release.set_value();
    first.join();
    second.join();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(secondSawFinished);
}

TEST(Cancellable, ManyThreadsCancellingManyHandles) {
    // Four threads make 800 cancel calls on 200 handles, and 200 runs are expected.
    constexpr int handles = 200;
    std::atomic<int> runs{0};
    std::vector<Cancellable> all;
    for (int i = 0; i < handles; ++i) {
        all.emplace_back([&] { ++runs; });
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (Cancellable& c : all) {
                c.cancel();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(runs, handles);
}

}  // namespace
}  // namespace glimmora::reactive
