#pragma once
#include "platform/dispatch/Block.h"

namespace glimmora::dispatch {
class SerialQueue;
}

namespace glimmora::reactive {

using Block = dispatch::Block;
using Clock = dispatch::Clock;

// Where an operator runs its work: receiveOn delivers through schedule, debounce times its
// quiet period with scheduleAfter and now. The operators keep their order only on a serial
// scheduler (blocks run one at a time, in order), which every scheduler here is.
// A scheduler must outlive the subscriptions that use it.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual void schedule(Block block) = 0;
    virtual void scheduleAfter(Clock::duration delay, Block block) = 0;
    virtual Clock::time_point now() const = 0;
};

// Runs blocks at once on the calling thread; a delay is not waited for. For synchronous
// hops in tests; use VirtualTimeScheduler where time matters.
class ImmediateScheduler : public Scheduler {
public:
    void schedule(Block block) override;
    void scheduleAfter(Clock::duration delay, Block block) override;
    Clock::time_point now() const override;
};

// Runs blocks as async blocks of a serial queue (the queue is not owned and must outlive
// the scheduler's users).
class SerialQueueScheduler : public Scheduler {
public:
    explicit SerialQueueScheduler(dispatch::SerialQueue& queue) : queue_(queue) {}
    void schedule(Block block) override;
    void scheduleAfter(Clock::duration delay, Block block) override;
    Clock::time_point now() const override;

private:
    dispatch::SerialQueue& queue_;
};

// Runs blocks on the main thread through the main-queue bridge. Stateless.
class MainQueueScheduler : public Scheduler {
public:
    void schedule(Block block) override;
    void scheduleAfter(Clock::duration delay, Block block) override;
    Clock::time_point now() const override;

    // One instance for everyone, so operators can take it by reference.
    static MainQueueScheduler& shared();
};

}  // namespace glimmora::reactive
