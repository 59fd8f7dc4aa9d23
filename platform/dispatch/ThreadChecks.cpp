/*
 * Turns a broken thread rule into a line on stderr and an abort, taking MainQueue's word for which
 * thread is main.
 */
#include "platform/dispatch/ThreadChecks.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dispatch/MainQueue.h"

namespace glimmora::dispatch {

void preconditionOnMainThread() {
    if (!MainQueue::isMainThread()) {
        fatalError("must be on the main thread");
    }
}

void preconditionNotOnMainThread() {
    if (MainQueue::isMainThread()) {
        fatalError("must not be on the main thread");
    }
}

void fatalError(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    // abort need not flush stdio streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace glimmora::dispatch
