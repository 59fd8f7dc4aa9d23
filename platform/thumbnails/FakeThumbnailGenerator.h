#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/thumbnails/ThumbnailGenerator.h"

namespace glimmora::thumbnails {

// A generator for tests: it records every request and delivers only what the test tells it
// to, on the thread that calls deliver(). A cancelled request still takes deliveries, so a
// test can see what happens to a result that arrives after a cancel.
class FakeThumbnailGenerator final : public ThumbnailGenerator {
public:
    struct Recorded {
        ThumbnailRequest request;
        UpdateHandler handler;
        bool cancelled = false;
    };

    std::shared_ptr<ThumbnailJob> generate(const ThumbnailRequest& request, UpdateHandler handler) override {
        std::lock_guard lock(state_->mutex);
        const std::size_t index = state_->requests.size();
        state_->requests.push_back(Recorded{request, std::move(handler), false});
        return std::make_shared<Job>(state_, index);
    }

    double mainScreenScale() const override {
        std::lock_guard lock(state_->mutex);
        return state_->screenScale;
    }
    void setMainScreenScale(double scale) {
        std::lock_guard lock(state_->mutex);
        state_->screenScale = scale;
    }

    std::size_t requestCount() const {
        std::lock_guard lock(state_->mutex);
        return state_->requests.size();
    }
    ThumbnailRequest request(std::size_t index) const {
        std::lock_guard lock(state_->mutex);
        return state_->requests.at(index).request;
    }
    bool isCancelled(std::size_t index) const {
        std::lock_guard lock(state_->mutex);
        return state_->requests.at(index).cancelled;
    }

    // Calls the handler of request index with these values.
    void deliver(std::size_t index, const std::optional<Thumbnail>& image, RepresentationType type,
                 const std::optional<ThumbnailError>& error = std::nullopt) const {
        UpdateHandler handler;
        {
            std::lock_guard lock(state_->mutex);
            handler = state_->requests.at(index).handler;
        }
        handler(image, type, error);
    }

    // An image of the given pixel size with no pixels behind it.
    static Thumbnail image(int width, int height, double scale = 1.0) {
        return Thumbnail(width, height, scale, std::make_shared<NativeImage>());
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::vector<Recorded> requests;
        double screenScale = 1.0;
    };
    class Job final : public ThumbnailJob {
    public:
        Job(std::shared_ptr<State> state, std::size_t index) : state_(std::move(state)), index_(index) {}
        void cancel() override {
            std::lock_guard lock(state_->mutex);
            state_->requests.at(index_).cancelled = true;
        }

    private:
        std::shared_ptr<State> state_;
        std::size_t index_;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace glimmora::thumbnails
