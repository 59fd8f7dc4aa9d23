/*
 * Checks when idle engines are ended and which one is taken again, with a fake engine that counts
 * its live instances. Two tests pass their own time points to give and trim, so they need no real
 * waiting; one leaves the ending to the pool's own thread and waits for its callback; the last
 * relies on the pool's destructor.
 */
#include "platform/vision/IdleEnginePool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace glimmora::vision {
namespace {

using namespace std::chrono_literals;

// Atomic because the pool's own thread may destroy engines while the test thread reads the count.
std::atomic<int> liveEngines{0};

struct FakeEngine {
    explicit FakeEngine(int id) : id(id) { ++liveEngines; }
    ~FakeEngine() { --liveEngines; }
    int id;
};

using Pool = IdleEnginePool<FakeEngine>;
using Clock = Pool::Clock;

Pool::Settings byHand() {
    Pool::Settings settings;
    settings.warm = 1;
    settings.spareGrace = 2s;
    settings.quietPeriod = 60s;
    settings.endOnTime = false;
    return settings;
}

TEST(IdleEnginePool, SparesEndSoonAfterTheWorkAndTheLastOneAfterAQuietMinute) {
    int endings = 0;
    {
        Pool pool(byHand(), [&] { ++endings; });
        const Clock::time_point t0 = Clock::now();
        // Four workers hand their engines back as the indexing ends.
        for (int id = 1; id <= 4; ++id) pool.give(std::make_unique<FakeEngine>(id), t0 + id * 10ms);
        struct Step {
            Clock::duration at;
            std::size_t idle;
        };
        // With 2 s of grace, engine 1 (back at 10 ms) is gone by 2.015 s and engines 2 and 3 by
        // 2.035 s; engine 4, back last at 40 ms, stays until 60.040 s.
        const Step steps[] = {{1s, 4}, {2s + 15ms, 3}, {2s + 35ms, 1}, {59s, 1}, {60s + 40ms, 0}};
        for (const Step& step : steps) {
            pool.trim(t0 + step.at);
            EXPECT_EQ(pool.idleCount(), step.idle) << std::chrono::duration<double>(step.at).count();
        }
        EXPECT_EQ(liveEngines.load(), 0);
        EXPECT_EQ(endings, 3);  // the trims that ended something
    }
    EXPECT_EQ(liveEngines.load(), 0);
}

TEST(IdleEnginePool, WorkKeepsTakingTheEngineHandedBackLastAndNothingEndsWhileItRuns) {
    Pool pool(byHand());
    const Clock::time_point t0 = Clock::now();
    pool.give(std::make_unique<FakeEngine>(1), t0);
    pool.give(std::make_unique<FakeEngine>(2), t0 + 1ms);
    auto engine = pool.take([](const FakeEngine&) { return true; });
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->id, 2);
    // An engine that does not fit (started with other settings) is passed over.
    auto other = pool.take([](const FakeEngine& e) { return e.id == 7; });
    EXPECT_FALSE(other);
    EXPECT_EQ(pool.idleCount(), 1u);
    pool.give(std::move(engine), t0 + 1s);
    // The warm engine is the one handed back last: engine 1 is the spare now.
    EXPECT_EQ(pool.trim(t0 + 2s + 1ms), t0 + 1s + 60s);
    ASSERT_EQ(pool.idleCount(), 1u);
    EXPECT_EQ(pool.take([](const FakeEngine&) { return true; })->id, 2);
}

TEST(IdleEnginePool, ItsOwnThreadEndsIdleEnginesOnTime) {
    std::mutex mutex;
    std::condition_variable ended;
    int endings = 0;
    Pool::Settings settings;
    settings.warm = 1;
    settings.spareGrace = 0ms;
    settings.quietPeriod = 1ms;
    {
        Pool pool(settings, [&] {
            std::lock_guard lock(mutex);
            ++endings;
            ended.notify_all();
        });
        pool.give(std::make_unique<FakeEngine>(1));
        pool.give(std::make_unique<FakeEngine>(2));
        // Declared after the pool, so the mutex is released before the pool is destroyed and a
        // callback waiting for it can finish.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(ended.wait_for(lock, 30s, [&] { return liveEngines.load() == 0; }));
        // Both engines may end in one go or one by one, so the exact number of calls is open.
        EXPECT_GE(endings, 1);
        EXPECT_EQ(pool.idleCount(), 0u);
    }
    EXPECT_EQ(liveEngines.load(), 0);
}

TEST(IdleEnginePool, EnginesStillIdleEndWithThePool) {
    {
        Pool pool;
        pool.give(std::make_unique<FakeEngine>(1));
        EXPECT_EQ(liveEngines.load(), 1);
    }
    EXPECT_EQ(liveEngines.load(), 0);
}

}  // namespace
}  // namespace glimmora::vision
