#pragma once
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace glimmora::vision {

// Recognition engines that are not in use, kept for the next recognition.
//
// Starting an engine takes about a quarter of a second, and a started engine holds tens of
// megabytes. While a folder is being indexed every worker hands its engine back and takes
// one again a moment later, so none needs starting twice; once the work is done, the
// spares beyond `warm` end after `spareGrace`, and the last ones after a `quietPeriod` in
// which nothing was recognised. A thread of the pool's own ends them on time; it sleeps
// while nothing is due. Safe for concurrent use.
template <class Engine>
class IdleEnginePool {
public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        std::size_t warm = 1;
        Clock::duration spareGrace = std::chrono::seconds(2);
        Clock::duration quietPeriod = std::chrono::minutes(1);
        // Off: nothing ends on its own (tests call trim with their own times).
        bool endOnTime = true;
    };

    // afterEnding runs (on the ending thread, outside the pool's lock) after engines ended.
    explicit IdleEnginePool(Settings settings = {}, std::function<void()> afterEnding = {})
        : settings_(settings), afterEnding_(std::move(afterEnding)) {}

    ~IdleEnginePool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (timer_.joinable()) timer_.join();
    }

    IdleEnginePool(const IdleEnginePool&) = delete;
    IdleEnginePool& operator=(const IdleEnginePool&) = delete;

    // The engine handed back last among those that fit; null when none does.
    template <class Fits>
    std::unique_ptr<Engine> take(Fits&& fits) {
        std::lock_guard lock(mutex_);
        for (auto entry = idle_.rbegin(); entry != idle_.rend(); ++entry) {
            if (fits(*entry->engine)) {
                std::unique_ptr<Engine> engine = std::move(entry->engine);
                idle_.erase(std::next(entry).base());
                return engine;
            }
        }
        return nullptr;
    }

    // Back after use, at `now`.
    void give(std::unique_ptr<Engine> engine, Clock::time_point now = Clock::now()) {
        if (!engine) return;
        {
            std::lock_guard lock(mutex_);
            idle_.push_back({std::move(engine), now});
            changed_ = true;
            if (settings_.endOnTime && !timer_.joinable()) timer_ = std::thread([this] { endOnTime(); });
        }
        wake_.notify_all();
    }

    // Ends the engines whose time is up at `now`; returns when the next one is due.
    std::optional<Clock::time_point> trim(Clock::time_point now) {
        std::vector<std::unique_ptr<Engine>> ending;
        std::optional<Clock::time_point> next;
        {
            std::lock_guard lock(mutex_);
            next = collectDue(now, ending);
        }
        end(ending);
        return next;
    }

    std::size_t idleCount() const {
        std::lock_guard lock(mutex_);
        return idle_.size();
    }

private:
    struct Entry {
        std::unique_ptr<Engine> engine;
        Clock::time_point returned;
    };

    // With the lock held. The last `warm` handed back wait for the quiet period, the
    // others for the grace of a spare.
    std::optional<Clock::time_point> collectDue(Clock::time_point now, std::vector<std::unique_ptr<Engine>>& ending) {
        std::optional<Clock::time_point> next;
        const std::size_t spares = idle_.size() > settings_.warm ? idle_.size() - settings_.warm : 0;
        std::vector<Entry> kept;
        kept.reserve(idle_.size());
        for (std::size_t i = 0; i < idle_.size(); ++i) {
            const Clock::time_point due =
                idle_[i].returned + (i < spares ? settings_.spareGrace : settings_.quietPeriod);
            if (due <= now) {
                ending.push_back(std::move(idle_[i].engine));
            } else {
                next = next ? std::min(*next, due) : due;
                kept.push_back(std::move(idle_[i]));
            }
        }
        idle_ = std::move(kept);
        return next;
    }

    void end(std::vector<std::unique_ptr<Engine>>& ending) {
        if (ending.empty()) return;
        ending.clear();
        if (afterEnding_) afterEnding_();
    }

    void endOnTime() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            std::vector<std::unique_ptr<Engine>> ending;
            const std::optional<Clock::time_point> next = collectDue(Clock::now(), ending);
            if (!ending.empty()) {
                lock.unlock();
                end(ending);
                lock.lock();
                continue;
            }
            changed_ = false;
            const auto woken = [this] { return stopping_ || changed_; };
            if (next) {
                wake_.wait_until(lock, *next, woken);
            } else {
                wake_.wait(lock, woken);
            }
        }
    }

    const Settings settings_;
    const std::function<void()> afterEnding_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Entry> idle_;  // in the order handed back, the latest last
    bool changed_ = false;
    bool stopping_ = false;
    std::thread timer_;
};

}  // namespace glimmora::vision
