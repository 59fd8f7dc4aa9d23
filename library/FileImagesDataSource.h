#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include <variant>

#include "library/NewScreenShot.h"
#include "platform/reactive/CurrentValueSubject.h"
#include "platform/reactive/Publisher.h"
#include "platform/thumbnails/Thumbnail.h"
#include "platform/thumbnails/ThumbnailCache.h"
#include "platform/thumbnails/ThumbnailGenerator.h"

namespace glimmora {

// Thumbnails of screenshots at a requested size: at once from a memory cache when it has
// one, and otherwise or additionally from the thumbnail generator, as a stream of results
// on the main queue. One per process; used on the main queue only.
class FileImagesDataSource {
public:
    // A size in device-independent points.
    struct Size {
        double width;
        double height;
        bool operator==(const Size&) const = default;
    };

    // How a delivered image came about.
    struct Cached {
        Size size;  // the size the cached image was generated for
        bool operator==(const Cached&) const = default;
    };
    struct LowQuality {
        bool operator==(const LowQuality&) const = default;
    };
    struct HighQuality {
        bool operator==(const HighQuality&) const = default;
    };
    using LoadType = std::variant<Cached, LowQuality, HighQuality>;

    struct ImageLoadResult {
        thumbnails::Thumbnail image;
        LoadType type;
        bool operator==(const ImageLoadResult&) const = default;
    };

    // The generator gave no usable image and no error of its own. All values are equal.
    enum class FileImagesError { invalidSize };

    using Error = std::variant<thumbnails::ThumbnailError, FileImagesError>;
    // Success with a result, or failure with an error.
    using LoadResult = std::variant<ImageLoadResult, Error>;
    // One element of the stream: absent (nothing to show yet), or a result.
    using Element = std::optional<LoadResult>;

    // screenScale gives the main screen's pixels per point when a request is made; without
    // one the generator's own idea of the main screen is asked.
    explicit FileImagesDataSource(std::shared_ptr<thumbnails::ThumbnailGenerator> generator,
                                  std::function<double()> screenScale = {});
    ~FileImagesDataSource();
    FileImagesDataSource(const FileImagesDataSource&) = delete;
    FileImagesDataSource& operator=(const FileImagesDataSource&) = delete;

    // Must be called on the main queue. The stream delivers its first element on
    // subscription (the cached image, or absent), then the generator's results on the main
    // queue; it never completes. Cancelling the subscription (on the main queue) cancels the
    // generator request.
    reactive::Publisher<Element> loadImage(const NewScreenShot& screenshot, Size size);

    // The bound of the memory cache: the bytes of the pixels it holds.
    static constexpr std::size_t kMemoryCacheBytes = 64 * 1024 * 1024;

    // Main queue. Forgets the thumbnails of files not in screenshots (deleted, or changed
    // into a new item) and of those made from another version of a listed file.
    void keepOnly(const std::vector<NewScreenShot>& screenshots);

    // The memory cache, for whoever reacts to memory pressure (and for tests).
    thumbnails::ThumbnailCache& cache();
    // The size that was requested when the cached image of key was stored.
    std::optional<Size> cachedSize(const std::string& key) const;

private:
    struct State;
    using Version = std::pair<FileTime, std::uint64_t>;
    using Subject = reactive::CurrentValueSubject<Element>;

    // The generator's update handler (any thread): hands its values to the main queue.
    static void receiveThumbnail(std::shared_ptr<Subject> subject, std::weak_ptr<State> state, std::string key,
                                 Version version, Size requestedSize, const std::optional<thumbnails::Thumbnail>& image,
                                 thumbnails::RepresentationType type,
                                 const std::optional<thumbnails::ThumbnailError>& error);
    // Main queue: sends the result and stores a full thumbnail while the data source exists.
    static void deliverThumbnail(const std::weak_ptr<State>& state, Subject& subject, const std::string& key,
                                 const Version& version, Size requestedSize, const std::optional<thumbnails::Thumbnail>& image,
                                 thumbnails::RepresentationType type,
                                 const std::optional<thumbnails::ThumbnailError>& error);
    static void cancelThumbnailRequest(const std::shared_ptr<thumbnails::ThumbnailJob>& job);

    std::shared_ptr<State> state_;
};

// Readable accessors for a stream element.
inline const FileImagesDataSource::ImageLoadResult* loadedImage(const FileImagesDataSource::Element& element) {
    return element ? std::get_if<FileImagesDataSource::ImageLoadResult>(&*element) : nullptr;
}
inline const FileImagesDataSource::Error* loadError(const FileImagesDataSource::Element& element) {
    return element ? std::get_if<FileImagesDataSource::Error>(&*element) : nullptr;
}

}  // namespace glimmora
