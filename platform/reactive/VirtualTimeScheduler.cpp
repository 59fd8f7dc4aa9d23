/*
 * Pending blocks sit in an unsorted vector, and advance repeatedly picks the earliest, sets the
 * clock to its due time and runs it. The mutex guards clock, counter and vector, but is released
 * around each block.
 */
#include "platform/reactive/VirtualTimeScheduler.h"

#include <algorithm>
#include <utility>

namespace glimmora::reactive {

void VirtualTimeScheduler::schedule(Block block) { scheduleAfter(Clock::duration::zero(), std::move(block)); }

void VirtualTimeScheduler::scheduleAfter(Clock::duration delay, Block block) {
    std::lock_guard lock(mutex_);
    const Clock::duration wait = std::max(delay, Clock::duration::zero());
    tasks_.push_back(Task{now_ + wait, nextSeq_++, std::move(block)});
}

Clock::time_point VirtualTimeScheduler::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::size_t VirtualTimeScheduler::advance(Clock::duration duration) {
    std::unique_lock lock(mutex_);
    const Clock::time_point target = now_ + std::max(duration, Clock::duration::zero());
    std::size_t ran = 0;
    for (;;) {
        // Searched afresh each pass, since a block may add tasks. From time 0 with tasks due at 10
        // and 30, advance(20) runs the first at 10, leaves the second and ends at 20.
        auto next = std::min_element(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        if (next == tasks_.end() || next->due > target) {
            break;
        }
        now_ = std::max(now_, next->due);
        Block block = std::move(next->block);
        tasks_.erase(next);
        // The block may call schedule or now, which take this non-recursive mutex.
        lock.unlock();
        block();
        // Destroys the captures while still unlocked, as their destructors may call back in.
        block = nullptr;
        ++ran;
        lock.lock();
    }
    now_ = target;
    return ran;
}

std::size_t VirtualTimeScheduler::pendingCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

}  // namespace glimmora::reactive
