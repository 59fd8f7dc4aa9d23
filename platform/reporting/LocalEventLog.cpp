/*
 * Turns events into JSON lines on the caller's thread and appends them to a file on a writer
 * thread. record queues a line and wakes run, which takes the whole queue as a batch and writes it
 * without holding the mutex.
 */
#include "platform/reporting/LocalEventLog.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

namespace glimmora::reporting {

std::string eventLine(std::string_view name, const Attributes& attributes, double unixSeconds) {
    nlohmann::json attrs = nlohmann::json::object();
    for (const auto& [key, value] : attributes) {
        std::visit([&, k = key](const auto& v) { attrs[k] = v; }, value);
    }
    nlohmann::json line = {{"event", std::string(name)}, {"time", unixSeconds}, {"attributes", attrs}};
    // A search term or a file name may hold bytes that are not UTF-8; keep the event.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// writer_ is the last member declared, so the mutex, conditions and queue exist before run starts
// using them.
LocalEventLog::LocalEventLog(std::filesystem::path file, std::size_t capacity)
    : file_(std::move(file)), capacity_(capacity), writer_([this] { run(); }) {}

LocalEventLog::~LocalEventLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void LocalEventLog::record(std::string_view name, const Attributes& attributes) {
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::string line = eventLine(name, attributes, now);
    {
        std::lock_guard lock(mutex_);
        // Counts only waiting lines; a batch being written has already left lines_.
        if (lines_.size() >= capacity_) {
            ++dropped_;
            return;
        }
        lines_.push_back(std::move(line));
    }
    wake_.notify_one();
}

void LocalEventLog::flush() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, because run empties it before writing; writing_ covers that
    // gap.
    drained_.wait(lock, [&] { return lines_.empty() && !writing_; });
}

std::size_t LocalEventLog::droppedCount() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void LocalEventLog::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !lines_.empty(); });
        // Stopping ends the loop only once the queue is empty, so lines queued before destruction
        // are still written.
        if (lines_.empty() && stopping_) return;
        std::deque<std::string> batch;
        batch.swap(lines_);
        writing_ = true;
        lock.unlock();
        {
            std::error_code ec;
            std::filesystem::create_directories(file_.parent_path(), ec);
            std::ofstream out(file_, std::ios::app | std::ios::binary);
            for (const auto& line : batch) out << line << '\n';
        }
        lock.lock();
        writing_ = false;
        drained_.notify_all();
    }
}

}  // namespace glimmora::reporting
