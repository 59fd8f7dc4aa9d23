#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/reactive/Scheduler.h"

namespace glimmora::reactive {

// A scheduler whose clock moves only when told to, so tests of timed operators are exact
// and need no sleeps. Blocks run on the thread that calls advance or runPending, in order
// of their due time, blocks due at the same time in the order they were scheduled. Blocks
// may be scheduled from any thread; advance and runPending must not run concurrently.
class VirtualTimeScheduler : public Scheduler {
public:
    explicit VirtualTimeScheduler(Clock::time_point start = Clock::time_point{}) : now_(start) {}

    void schedule(Block block) override;
    void scheduleAfter(Clock::duration delay, Block block) override;
    Clock::time_point now() const override;

    // Moves the clock forward by duration, running every block that falls due on the way
    // (including blocks those blocks schedule within the window); the clock reads each
    // block's due time while it runs and ends at now + duration. Returns how many ran.
    std::size_t advance(Clock::duration duration);
    // Runs what is due now without moving the clock.
    std::size_t runPending() { return advance(Clock::duration::zero()); }
    // Blocks not yet run.
    std::size_t pendingCount() const;

private:
    struct Task {
        Clock::time_point due;
        std::uint64_t seq;
        Block block;
    };
    mutable std::mutex mutex_;
    Clock::time_point now_;
    std::uint64_t nextSeq_ = 0;
    std::vector<Task> tasks_;
};

}  // namespace glimmora::reactive
