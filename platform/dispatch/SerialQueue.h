#pragma once
#include <memory>
#include <string>

#include "platform/dispatch/Block.h"

namespace glimmora::dispatch {

// A named queue that runs its blocks one at a time, in the order they were submitted.
// async blocks run on the queue's own worker thread (started on first use); sync blocks
// run on the caller's thread once everything submitted before them has run, and nothing
// else of the queue runs meanwhile.
//
// Destruction discards blocks that have not started (delayed ones included) and waits for a
// running block to end. Destroying the queue from inside one of its own blocks is allowed:
// it neither deadlocks nor throws; the worker finishes that block and exits on its own.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const;

    void async(Block block);
    // Runs block no earlier than delay from now, in order with the queue's other blocks.
    void asyncAfter(Clock::duration delay, Block block);
    // Calling sync from inside one of this queue's own blocks is a programming error
    // (it would deadlock), and stops the process with a message.
    void sync(const Block& block);

    // True while the calling thread is running a block of this queue.
    bool isCurrent() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace glimmora::dispatch
