#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/thumbnails/Thumbnail.h"

namespace glimmora::thumbnails {

// What a generator can deliver for one request, from the quickest to the best.
enum class RepresentationType : std::uint8_t {
    icon = 1,
    lowQualityThumbnail = 2,
    thumbnail = 4,
};

// A set of representation types.
class RepresentationTypes {
public:
    constexpr RepresentationTypes() = default;
    constexpr RepresentationTypes(RepresentationType type) : bits_(static_cast<std::uint8_t>(type)) {}
    static constexpr RepresentationTypes all() {
        return RepresentationTypes(RepresentationType::icon) | RepresentationType::lowQualityThumbnail |
               RepresentationType::thumbnail;
    }
    constexpr bool contains(RepresentationType type) const { return (bits_ & static_cast<std::uint8_t>(type)) != 0; }
    constexpr RepresentationTypes operator|(RepresentationTypes other) const {
        RepresentationTypes out;
        out.bits_ = static_cast<std::uint8_t>(bits_ | other.bits_);
        return out;
    }
    constexpr bool operator==(const RepresentationTypes&) const = default;

private:
    std::uint8_t bits_ = 0;
};

// Why a generator could not make a thumbnail.
struct ThumbnailError {
    std::string message;
    bool operator==(const ThumbnailError&) const = default;
};

// One thumbnail wanted: the file, the size to fit in device-independent points, the
// screen's pixels per point, and which representations the caller cares for.
struct ThumbnailRequest {
    std::string path;
    double width = 0;
    double height = 0;
    double scale = 1.0;
    RepresentationTypes types = RepresentationTypes::all();
};

// A request on its way. cancel() is thread-safe and idempotent: once it returns no new
// delivery starts (one already running on another thread may finish), and a request that
// has not started yet never runs. Dropping the handle does not cancel.
class ThumbnailJob {
public:
    virtual ~ThumbnailJob() = default;
    virtual void cancel() = 0;
};

// Makes thumbnails of files off the caller's thread.
class ThumbnailGenerator {
public:
    // Called on a thread of the generator's choosing, once per representation that it
    // makes (or once with an error and no image). The handler should only hand its values
    // on; it must not cancel its own job.
    using UpdateHandler = std::function<void(const std::optional<Thumbnail>& image, RepresentationType type,
                                             const std::optional<ThumbnailError>& error)>;

    virtual ~ThumbnailGenerator() = default;
    virtual std::shared_ptr<ThumbnailJob> generate(const ThumbnailRequest& request, UpdateHandler handler) = 0;

    // The main screen's pixels per point as this generator's platform sees it (1.0 when
    // there is no screen). Asked on the main thread only.
    virtual double mainScreenScale() const { return 1.0; }
};

}  // namespace glimmora::thumbnails
