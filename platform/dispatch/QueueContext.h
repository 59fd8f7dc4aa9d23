#pragma once

namespace glimmora::dispatch {

// Marks the calling thread, for the object's lifetime, as working on behalf of one queue:
// a worker thread for its whole life, or a caller while it runs one of the queue's blocks
// synchronously. Frames nest, since a block of one queue may wait on another.
//
// The queues use it to recognise calls that come from their own threads: a destructor
// that must not wait for itself, a synchronous call that would wait for itself.
class QueueContext {
public:
    explicit QueueContext(const void* queue) : queue_(queue), outer_(innermost_) { innermost_ = this; }
    ~QueueContext() { innermost_ = outer_; }
    QueueContext(const QueueContext&) = delete;
    QueueContext& operator=(const QueueContext&) = delete;

    static bool isActive(const void* queue) {
        for (const QueueContext* frame = innermost_; frame != nullptr; frame = frame->outer_) {
            if (frame->queue_ == queue) {
                return true;
            }
        }
        return false;
    }

private:
    const void* queue_;
    QueueContext* outer_;
    static inline thread_local QueueContext* innermost_ = nullptr;
};

}  // namespace glimmora::dispatch
