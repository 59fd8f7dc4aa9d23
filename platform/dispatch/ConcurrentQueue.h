#pragma once
#include <memory>
#include <string>

#include "platform/dispatch/Block.h"

namespace glimmora::dispatch {

// A reader-writer queue with strict submission order, the way the index and the words
// cache guard their state:
// - sync(read) runs on the caller's thread; reads overlap each other freely;
// - asyncBarrier(change) runs alone, on the queue's worker, after every block submitted
//   before it, and before any block submitted after it;
// - a read submitted after a barrier waits for it and sees its change.
// A std::shared_mutex does not give this order (glibc lets new readers overtake a waiting
// writer), hence this type.
//
// A read called from inside one of the queue's own blocks runs at once: the calling thread
// already holds the queue, and waiting for its own turn would never end. syncBarrier from
// inside one of the queue's own blocks would wait for itself, and stops the process.
//
// Destruction runs the barriers already submitted, then stops the worker. Destroying the
// queue from inside one of its barriers is allowed and does not deadlock.
class ConcurrentQueue {
public:
    explicit ConcurrentQueue(std::string label);
    ~ConcurrentQueue();
    ConcurrentQueue(const ConcurrentQueue&) = delete;
    ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

    const std::string& label() const;

    void sync(const Block& read);
    void asyncBarrier(Block change);
    // A barrier that the caller waits for (it runs on the caller's thread).
    void syncBarrier(const Block& change);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace glimmora::dispatch
