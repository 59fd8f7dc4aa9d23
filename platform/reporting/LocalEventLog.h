#pragma once
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/reporting/UsageReporter.h"

namespace glimmora::reporting {

// Appends each event as one JSON line ({"event":name,"time":unix seconds,"attributes":{...}})
// to a file, from a writer thread of its own. The queue is bounded: when the writer falls
// behind, new events are dropped rather than making a caller wait.
class LocalEventLog : public UsageReporter {
public:
    explicit LocalEventLog(std::filesystem::path file, std::size_t capacity = 4096);
    ~LocalEventLog() override;  // writes what is queued, then stops the writer
    LocalEventLog(const LocalEventLog&) = delete;
    LocalEventLog& operator=(const LocalEventLog&) = delete;

    void record(std::string_view name, const Attributes& attributes = {}) override;

    // Waits until everything recorded so far is in the file (tests).
    void flush();
    std::size_t droppedCount() const;

private:
    void run();

    const std::filesystem::path file_;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<std::string> lines_;
    std::size_t dropped_ = 0;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread writer_;
};

// Serialises one event as a JSON line (no trailing newline).
std::string eventLine(std::string_view name, const Attributes& attributes, double unixSeconds);

}  // namespace glimmora::reporting
