/*
 * Collects events in a vector behind one mutex, so several threads can record while a test reads.
 * Both readers return copies, which later events do not change.
 */
#pragma once
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/reporting/UsageReporter.h"

namespace glimmora::reporting {

// Keeps every event in memory, for tests.
class FakeUsageReporter : public UsageReporter {
public:
    struct Event {
        std::string name;
        Attributes attributes;
    };

    void record(std::string_view name, const Attributes& attributes = {}) override {
        std::lock_guard lock(mutex_);
        events_.push_back({std::string(name), attributes});
    }

    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

    std::vector<Event> events(std::string_view name) const {
        std::lock_guard lock(mutex_);
        std::vector<Event> result;
        // Matches keep the order in which they were recorded; a name that was never recorded gives
        // an empty vector.
        for (const auto& e : events_) {
            if (e.name == name) result.push_back(e);
        }
        return result;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

}  // namespace glimmora::reporting
