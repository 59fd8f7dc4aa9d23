#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/Block.h"

namespace glimmora::dispatch {

// The bridge to the main thread. Whoever owns the main thread installs an executor: the
// application posts into the Qt event loop; tests that have no Qt drain a ManualMainLoop.
// Blocks submitted while no executor is installed are kept and handed to the next one.
class MainQueue {
public:
    struct Executor {
        virtual ~Executor() = default;
        // Both may be called from any thread; the block must later run on the main thread.
        // They must not run the block themselves nor call back into MainQueue.
        virtual void post(Block block) = 0;
        virtual void postAfter(Clock::duration delay, Block block) = 0;
    };

    // Installs executor (not owned; nullptr uninstalls) and declares mainThread the main
    // thread from now on.
    static void setExecutor(Executor* executor, std::thread::id mainThread = std::this_thread::get_id());

    static void async(Block block);
    static void asyncAfter(Clock::duration delay, Block block);

    static bool isMainThread();
};

// A main loop for tests without Qt: constructing it makes the constructing thread the main
// thread and installs it as the executor; destruction uninstalls it (when it is still the
// executor) and discards the blocks it has not run.
class ManualMainLoop : public MainQueue::Executor {
public:
    ManualMainLoop();
    ~ManualMainLoop() override;
    ManualMainLoop(const ManualMainLoop&) = delete;
    ManualMainLoop& operator=(const ManualMainLoop&) = delete;

    void post(Block block) override;
    void postAfter(Clock::duration delay, Block block) override;

    // Runs every block that is due now (and those they post that are due), then returns
    // how many ran. Must be called on the main thread.
    std::size_t drain();
    // Runs blocks as they become due until predicate() is true or timeout passes; returns
    // predicate(). The fence for tests that wait on background work.
    bool runUntil(const std::function<bool()>& predicate, Clock::duration timeout);
    // Runs blocks as they become due for the given time.
    void runFor(Clock::duration duration);

private:
    struct Timed {
        Clock::time_point due;
        std::uint64_t seq;
        Block block;
    };
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Timed> pending_;
    std::uint64_t nextSeq_ = 0;
};

}  // namespace glimmora::dispatch
