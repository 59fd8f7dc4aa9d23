/*
 * Exercises a fixed pool that lends its values to callbacks. The factory fills the pool at
 * construction; vend then passes a free value by reference and takes it back when the callback
 * ends, normally or by exception. When no value is free, vend returns without calling back, and
 * several tests use that to detect the end of the pool. The threaded test checks that a lent value
 * has one holder at a time.
 */
#include "GlimmoraCore/detail/ThreadSafeVendor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace glimmora::detail {
namespace {

TEST(ThreadSafeVendorTest, MakesEveryValueAtCreationAndNoneLater) {
    int made = 0;
    ThreadSafeVendor<int> vendor(3, [&made] { return made++; });
    EXPECT_EQ(made, 3);
    EXPECT_EQ(vendor.size(), 3u);
    for (int i = 0; i < 10; ++i) vendor.vend([](int&) {});
    EXPECT_EQ(made, 3);
}

TEST(ThreadSafeVendorTest, LendsTheFirstFreeValueInCreationOrder) {
    int next = 0;
    ThreadSafeVendor<int> vendor(3, [&next] { return next++; });
    std::vector<int> lent;
    bool fourthCalled = false;
    // Each nested call runs while the outer values are still out, so vend must not hold a lock
    // across the callback that an inner vend would need.
    vendor.vend([&](int& a) {
        lent.push_back(a);
        vendor.vend([&](int& b) {
            lent.push_back(b);
            vendor.vend([&](int& c) {
                lent.push_back(c);
                vendor.vend([&](int&) { fourthCalled = true; });
            });
        });
    });
    EXPECT_EQ(lent, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(fourthCalled) << "every value was lent, so there was nothing to lend";

    // Everything came back: the first value is free again, and so is the second while the
    // first is out.
    std::vector<int> again;
    vendor.vend([&](int& a) {
        again.push_back(a);
        vendor.vend([&](int& b) { again.push_back(b); });
    });
    EXPECT_EQ(again, (std::vector<int>{0, 1}));
}

TEST(ThreadSafeVendorTest, AnEmptyPoolNeverCallsBack) {
    int made = 0;
    ThreadSafeVendor<int> vendor(0, [&made] { return made++; });
    bool called = false;
    vendor.vend([&](int&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(made, 0);
}

TEST(ThreadSafeVendorTest, AValueComesBackWhenItsUserThrows) {
    ThreadSafeVendor<int> vendor(1, [] { return 7; });
    // The exception must reach the caller. With a pool of one, the next vend would find nothing to
    // lend if the value had not come back.
    EXPECT_THROW(vendor.vend([](int&) { throw std::runtime_error("failed"); }), std::runtime_error);
    int seen = 0;
    vendor.vend([&](int& value) { seen = value; });
    EXPECT_EQ(seen, 7);
}

TEST(ThreadSafeVendorTest, KeepsChangesToALentValue) {
    ThreadSafeVendor<std::vector<int>> vendor(1, [] { return std::vector<int>{}; });
    vendor.vend([](std::vector<int>& v) { v.push_back(1); });
    vendor.vend([](std::vector<int>& v) { v.push_back(2); });
    std::vector<int> seen;
    vendor.vend([&](std::vector<int>& v) { seen = v; });
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

// Each value is a plain counter with no synchronisation of its own: if two threads ever held
// one at once, the in-use check (and ThreadSanitizer) would catch it.
TEST(ThreadSafeVendorTest, NoValueIsEverHeldByTwoThreads) {
    struct Slot {
        int inUse = 0;
        int uses = 0;
    };
    constexpr int poolSize = 3;
    constexpr int threads = 8;
    constexpr int attemptsPerThread = 300;
    ThreadSafeVendor<std::unique_ptr<Slot>> vendor(poolSize, [] { return std::make_unique<Slot>(); });
    std::atomic<int> lent{0};
    std::atomic<int> shared{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < attemptsPerThread; ++i) {
                // With 8 threads and 3 values a call may find none free and skip the callback, so
                // lent can stay below the 2400 attempts.
                vendor.vend([&](std::unique_ptr<Slot>& slot) {
                    // A count that is not zero on entry means another thread still holds this
                    // slot.
                    if (slot->inUse++ != 0) ++shared;
                    ++slot->uses;
                    ++lent;
                    // Yielding while the slot is held gives other threads a chance to collide with
                    // it.
                    std::this_thread::yield();
                    --slot->inUse;
                });
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(shared.load(), 0);
    // Hold every value at once to add up what each of them was used for.
    std::vector<Slot*> held;
    // Each callback asks for another value before returning its own. The recursion stops at the
    // fourth call, which has nothing to lend. The pointers stay valid afterwards because the pool
    // still owns the slots.
    std::function<void()> holdNext = [&] {
        vendor.vend([&](std::unique_ptr<Slot>& slot) {
            held.push_back(slot.get());
            holdNext();
        });
    };
    holdNext();
    ASSERT_EQ(held.size(), static_cast<std::size_t>(poolSize));
    int uses = 0;
    for (auto* slot : held) uses += slot->uses;
    // The slot counters are plain integers, so updates lost to a race could leave their sum short
    // of the atomic count.
    EXPECT_EQ(uses, lent.load());
    EXPECT_GT(lent.load(), 0);
    EXPECT_LE(lent.load(), threads * attemptsPerThread);
}

TEST(ThreadSafeVendorDeathTest, ANegativeSizeStopsTheProcess) {
    // This style runs the death test in a freshly started process instead of only forking, which
    // matters once threads are in use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ThreadSafeVendor<int>(-1, [] { return 0; }), "negative pool size");
}

}  // namespace
}  // namespace glimmora::detail
