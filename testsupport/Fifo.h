#pragma once
// A FIFO in a test folder, and a check that a call does not wait on one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

namespace glimmora::testsupport {

// Makes a FIFO at path; false when the file system cannot hold one.
inline bool makeFifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// Runs call on its own thread and reports whether it returned without anybody writing to
// fifo. A call that blocks opening or reading the FIFO is released by opening and closing
// its writing end, so a failing test fails instead of hanging.
inline bool returnsWithoutAWriter(const std::filesystem::path& fifo, const std::function<void()>& call) {
    std::future<void> done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
        done.get();
        return true;
    }
    for (;;) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
        if (done.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready) break;
    }
    done.get();
    return false;
}

}  // namespace glimmora::testsupport
