#include "library/FileImagesDataSource.h"

#include <utility>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/reactive/CurrentValueSubject.h"

namespace glimmora {

using thumbnails::RepresentationType;
using thumbnails::RepresentationTypes;
using thumbnails::Thumbnail;
using thumbnails::ThumbnailError;

struct FileImagesDataSource::State {
    std::shared_ptr<thumbnails::ThumbnailGenerator> generator;
    std::function<double()> screenScale;
    thumbnails::ThumbnailCache cache;
    std::unordered_map<std::string, Size> sizeCache;
};

void FileImagesDataSource::receiveThumbnail(std::shared_ptr<Subject> subject, std::weak_ptr<State> state,
                                            std::string key, Size requestedSize, const std::optional<Thumbnail>& image,
                                            RepresentationType type, const std::optional<ThumbnailError>& error) {
    dispatch::MainQueue::async([subject = std::move(subject), state = std::move(state), key = std::move(key),
                                requestedSize, image, type, error] {
        deliverThumbnail(state, *subject, key, requestedSize, image, type, error);
    });
}

// Results reach the stream also when the data source has gone; only storing needs it.
void FileImagesDataSource::deliverThumbnail(const std::weak_ptr<State>& weakState, Subject& subject,
                                            const std::string& key, Size requestedSize,
                                            const std::optional<Thumbnail>& image, RepresentationType type,
                                            const std::optional<ThumbnailError>& error) {
    using DS = FileImagesDataSource;
    if (image && image->hasPixels()) {
        if (type == RepresentationType::thumbnail) {
            subject.send(DS::LoadResult{DS::ImageLoadResult{*image, DS::HighQuality{}}});
            if (std::shared_ptr<DS::State> state = weakState.lock()) {
                state->sizeCache.insert_or_assign(key, requestedSize);
                state->cache.setObject(key, *image);
            }
        } else {
            subject.send(DS::LoadResult{DS::ImageLoadResult{*image, DS::LowQuality{}}});
        }
        return;
    }
    if (error) {
        subject.send(DS::LoadResult{DS::Error{*error}});
    } else {
        subject.send(DS::LoadResult{DS::Error{DS::FileImagesError::invalidSize}});
    }
}

void FileImagesDataSource::cancelThumbnailRequest(const std::shared_ptr<thumbnails::ThumbnailJob>& job) {
    dispatch::preconditionOnMainThread();
    if (job) {
        job->cancel();
    }
}

FileImagesDataSource::FileImagesDataSource(std::shared_ptr<thumbnails::ThumbnailGenerator> generator,
                                           std::function<double()> screenScale)
    : state_(std::make_shared<State>()) {
    state_->generator = std::move(generator);
    state_->screenScale = std::move(screenScale);
}

FileImagesDataSource::~FileImagesDataSource() = default;

thumbnails::ThumbnailCache& FileImagesDataSource::cache() { return state_->cache; }

std::optional<FileImagesDataSource::Size> FileImagesDataSource::cachedSize(const std::string& key) const {
    auto it = state_->sizeCache.find(key);
    if (it == state_->sizeCache.end()) {
        return std::nullopt;
    }
    return it->second;
}

reactive::Publisher<FileImagesDataSource::Element> FileImagesDataSource::loadImage(const NewScreenShot& screenshot,
                                                                                  Size size) {
    dispatch::preconditionOnMainThread();
    const std::string key = screenshot.cacheKey();

    std::optional<Thumbnail> cached;
    Element first;
    if (auto entry = state_->sizeCache.find(key); entry != state_->sizeCache.end()) {
        cached = state_->cache.object(key);
        if (cached) {
            first = LoadResult{ImageLoadResult{*cached, Cached{entry->second}}};
        } else {
            // Evicted since it was stored: forget its size too.
            state_->sizeCache.erase(entry);
        }
    }
    auto subject = std::make_shared<Subject>(std::move(first));

    // The cached image's own size decides: an image that reaches the requested size in
    // one dimension already fills its cell, one smaller in both wants the full thumbnail.
    std::optional<RepresentationTypes> types;
    if (!cached) {
        types = RepresentationTypes::all();
    } else if (cached->pointWidth() < size.width && cached->pointHeight() < size.height) {
        types = RepresentationTypes(RepresentationType::thumbnail);
    }

    std::shared_ptr<thumbnails::ThumbnailJob> job;
    if (types && state_->generator) {
        double scale = state_->screenScale ? state_->screenScale() : state_->generator->mainScreenScale();
        if (!(scale > 0)) {
            scale = 1.0;
        }
        thumbnails::ThumbnailRequest request{screenshot.path(), size.width, size.height, scale, *types};
        std::weak_ptr<State> weakState = state_;
        job = state_->generator->generate(
            request, [subject, weakState, key, size](const std::optional<Thumbnail>& image, RepresentationType type,
                                                     const std::optional<ThumbnailError>& error) {
                receiveThumbnail(subject, weakState, key, size, image, type, error);
            });
    }

    return subject->publisher().handleEvents([job] { cancelThumbnailRequest(job); });
}

}  // namespace glimmora
