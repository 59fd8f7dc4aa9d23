/*
 * Runs each thread check on the thread it accepts and on the one it rejects, where the process has
 * to die with the matching message. The dying statements run in a child process, so the test
 * program itself survives.
 */
#include "platform/dispatch/ThreadChecks.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/dispatch/MainQueue.h"

namespace glimmora::dispatch {
namespace {

class ThreadChecksTest : public ::testing::Test {
protected:
    // Starts the child by running the test program anew, which suits tests that involve threads
    // better than a bare fork.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ThreadChecksTest, PassOnTheRightThread) {
    ManualMainLoop loop;
    preconditionOnMainThread();
    std::thread background([] { preconditionNotOnMainThread(); });
    background.join();
    // A failed check would have ended the process, so getting here is the result.
    SUCCEED();
}

TEST_F(ThreadChecksTest, OnMainThreadStopsTheProcessElsewhere) {
    EXPECT_DEATH(
        {
            ManualMainLoop loop;
            std::thread background([] { preconditionOnMainThread(); });
            background.join();
        },
        "must be on the main thread");
}

TEST_F(ThreadChecksTest, NotOnMainThreadStopsTheProcessOnTheMainThread) {
    EXPECT_DEATH(
        {
            ManualMainLoop loop;
            preconditionNotOnMainThread();
        },
        "must not be on the main thread");
}

TEST_F(ThreadChecksTest, ChecksHoldWithoutAnExecutor) {
    // The child repeats the test from its start, so it clears the executor too before reaching the
    // dying statement.
    MainQueue::setExecutor(nullptr);
    EXPECT_DEATH(preconditionNotOnMainThread(), "must not be on the main thread");
}

TEST_F(ThreadChecksTest, DrainingOffTheMainThreadStopsTheProcess) {
    EXPECT_DEATH(
        {
            ManualMainLoop loop;
            std::thread background([&] { loop.drain(); });
            background.join();
        },
        "must be on the main thread");
}

TEST_F(ThreadChecksTest, FatalErrorWritesItsMessage) {
    EXPECT_DEATH(fatalError("the words cache is corrupt"), "the words cache is corrupt");
}

}  // namespace
}  // namespace glimmora::dispatch
