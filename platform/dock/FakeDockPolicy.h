/*
 * Stands in for a real dock policy in tests by logging calls as strings, under a mutex so that
 * calls may come from several threads.
 */
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/dock/DockPolicy.h"

namespace glimmora::dock {

// Records every call, in order, as "showsInTaskbar:true", "showsInTaskbar:false" or
// "activate".
class FakeDockPolicy : public DockPolicy {
public:
    void setShowsInTaskbar(bool shows) override {
        std::lock_guard lock(mutex_);
        calls_.push_back(shows ? "showsInTaskbar:true" : "showsInTaskbar:false");
    }
    void activate() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("activate");
    }
    // Returns a copy made under the lock, so the caller can inspect it while further calls are
    // recorded.
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    // Mutable because the const calls() has to lock it as well.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace glimmora::dock
