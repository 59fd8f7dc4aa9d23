/*
 * Each scheduler hands its block to a different executor: the calling stack, a serial queue or the
 * main queue. All three read the real clock.
 */
#include "platform/reactive/Scheduler.h"

#include <utility>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"

namespace glimmora::reactive {

// The block finishes before schedule returns, so a lock the caller holds stays held while it runs.
void ImmediateScheduler::schedule(Block block) { block(); }

void ImmediateScheduler::scheduleAfter(Clock::duration, Block block) { block(); }

Clock::time_point ImmediateScheduler::now() const { return Clock::now(); }

void SerialQueueScheduler::schedule(Block block) { queue_.async(std::move(block)); }

void SerialQueueScheduler::scheduleAfter(Clock::duration delay, Block block) {
    queue_.asyncAfter(delay, std::move(block));
}

Clock::time_point SerialQueueScheduler::now() const { return Clock::now(); }

void MainQueueScheduler::schedule(Block block) { dispatch::MainQueue::async(std::move(block)); }

void MainQueueScheduler::scheduleAfter(Clock::duration delay, Block block) {
    dispatch::MainQueue::asyncAfter(delay, std::move(block));
}

Clock::time_point MainQueueScheduler::now() const { return Clock::now(); }

MainQueueScheduler& MainQueueScheduler::shared() {
    // Built on the first call; C++ makes that initialization safe when several threads arrive
    // together.
    static MainQueueScheduler instance;
    return instance;
}

}  // namespace glimmora::reactive
