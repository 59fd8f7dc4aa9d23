#pragma once
#include <chrono>
#include <functional>

namespace glimmora::dispatch {

// A unit of work submitted to a queue.
using Block = std::function<void()>;
// Every delay and deadline in the dispatch layer is on the monotonic clock.
using Clock = std::chrono::steady_clock;

}  // namespace glimmora::dispatch
