/*
 * Serves thumbnails as streams, backed by a memory cache. loadImage opens a stream with the cached
 * image, if there is one, and asks the generator for whatever is still needed; each answer hops to
 * the main queue in receiveThumbnail, and deliverThumbnail sends it on and stores full thumbnails.
 * keepOnly drops entries for files that left the list or changed. The cached images, their sizes
 * and file versions share one key and live in a State that pending answers hold only weakly.
 */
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

// The maps have no lock: they are changed on the main thread only, which is why generator answers
// are queued there first.
struct FileImagesDataSource::State {
    std::shared_ptr<thumbnails::ThumbnailGenerator> generator;
    std::function<double()> screenScale;
    // An application that always runs must not keep every thumbnail it ever showed.
    thumbnails::ThumbnailCache cache{kMemoryCacheBytes};
    // The size each stored image was requested at, which can differ from the size the image came
    // out at.
    std::unordered_map<std::string, Size> sizeCache;
    // The file version (modification time at full precision, size) each cached image was
    // made from: the key's whole seconds cannot tell a file rewritten within its second.
    std::unordered_map<std::string, std::pair<FileTime, std::uint64_t>> versions;
};

// Static, with all it needs passed in, because the data source may be gone when the generator
// answers. The image and the error arrive by reference and are copied into the closure, which runs
// after this call has returned.
void FileImagesDataSource::receiveThumbnail(std::shared_ptr<Subject> subject, std::weak_ptr<State> state,
                                            std::string key, Version version, Size requestedSize,
                                            const std::optional<Thumbnail>& image, RepresentationType type,
                                            const std::optional<ThumbnailError>& error) {
    dispatch::MainQueue::async([subject = std::move(subject), state = std::move(state), key = std::move(key), version,
                                requestedSize, image, type, error] {
        deliverThumbnail(state, *subject, key, version, requestedSize, image, type, error);
    });
}

// Results reach the stream also when the data source has gone; only storing needs it.
void FileImagesDataSource::deliverThumbnail(const std::weak_ptr<State>& weakState, Subject& subject,
                                            const std::string& key, const Version& version, Size requestedSize,
                                            const std::optional<Thumbnail>& image, RepresentationType type,
                                            const std::optional<ThumbnailError>& error) {
    using DS = FileImagesDataSource;
    // An image with pixels wins even if an error came with it; one without pixels counts as no
    // image.
    if (image && image->hasPixels()) {
        if (type == RepresentationType::thumbnail) {
            subject.send(DS::LoadResult{DS::ImageLoadResult{*image, DS::HighQuality{}}});
            // Only the full thumbnail is stored. A lower-quality image is sent but never cached,
            // so it cannot later pass for the finished one. All three entries are written
            // together, as the version tells loadImage and keepOnly whether the image is still
            // current.
            if (std::shared_ptr<DS::State> state = weakState.lock()) {
                state->sizeCache.insert_or_assign(key, requestedSize);
                state->versions.insert_or_assign(key, version);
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
        // Neither a usable image nor an error: the stream still gets an answer instead of waiting
        // on.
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

// Call with the complete current list: whatever is not in it is dropped, and an empty list drops
// everything.
void FileImagesDataSource::keepOnly(const std::vector<NewScreenShot>& screenshots) {
    dispatch::preconditionOnMainThread();
    std::unordered_map<std::string, Version> listed;
    listed.reserve(screenshots.size());
    for (const auto& shot : screenshots) listed.emplace(shot.cacheKey(), Version{shot.modifyDate(), shot.fileSize()});
    State& state = *state_;
    // A key goes when no listed file has it, or when its image was made from another version. A
    // file rewritten within the same second keeps its key but differs in precise time or size, so
    // it goes too.
    const auto gone = [&](const std::string& key) {
        const auto it = listed.find(key);
        const auto made = state.versions.find(key);
        return it == listed.end() || (made != state.versions.end() && made->second != it->second);
    };
    // Must come before the loop: once a rewritten file's version is erased, its key is still
    // listed and would no longer count as gone, leaving the old image in the cache.
    state.cache.evictIf(gone);
    for (auto it = state.sizeCache.begin(); it != state.sizeCache.end();) {
        if (gone(it->first)) {
            state.versions.erase(it->first);
            it = state.sizeCache.erase(it);
        } else {
            ++it;
        }
    }
}

// A size may outlast its image: when the cache evicts by itself, the size stays until loadImage or
// keepOnly removes it.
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
    const Version version{screenshot.modifyDate(), screenshot.fileSize()};
    if (auto made = state_->versions.find(key); made != state_->versions.end() && made->second != version) {
        // Made from another version of the file that had the same key.
        state_->cache.evict(key);
    }
    // After the eviction above the lookup finds no image, so a rewritten file takes the same path
    // as one never cached.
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
    // For a 150 by 150 request, a cached 100 by 100 image asks for the full thumbnail only, a
    // cached 200 by 100 image asks for nothing, and no cached image asks for every representation,
    // so that a rougher one can show first.
    if (!cached) {
        types = RepresentationTypes::all();
    } else if (cached->pointWidth() < size.width && cached->pointHeight() < size.height) {
        types = RepresentationTypes(RepresentationType::thumbnail);
    }

    std::shared_ptr<thumbnails::ThumbnailJob> job;
    // Without a generator the stream holds just its first element.
    if (types && state_->generator) {
        double scale = state_->screenScale ? state_->screenScale() : state_->generator->mainScreenScale();
        // Written as a negation so that NaN falls back to 1 as well as zero and negative scales.
        if (!(scale > 0)) {
            scale = 1.0;
        }
        thumbnails::ThumbnailRequest request{screenshot.path(), size.width, size.height, scale, *types};
        // A weak reference, so a slow request does not keep the whole cache alive after the data
        // source is destroyed. The subject is held strongly and still gets its result.
        std::weak_ptr<State> weakState = state_;
        job = state_->generator->generate(
            request, [subject, weakState, key, version, size](const std::optional<Thumbnail>& image,
                                                              RepresentationType type,
                                                              const std::optional<ThumbnailError>& error) {
                receiveThumbnail(subject, weakState, key, version, size, image, type, error);
            });
    }

    // The job is null when nothing was requested, which cancelThumbnailRequest accepts. Cancelling
    // has to happen on the main thread.
    return subject->publisher().handleEvents([job] { cancelThumbnailRequest(job); });
}

}  // namespace glimmora
