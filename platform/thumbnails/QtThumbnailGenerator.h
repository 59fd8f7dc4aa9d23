#pragma once
#include <memory>
#include <variant>

#include <QImage>

#include "platform/dispatch/OperationQueue.h"
#include "platform/thumbnails/ThumbnailGenerator.h"

namespace glimmora::thumbnails {

// Thumbnails decoded with Qt: PNG, JPEG, GIF (and whatever else the image readers know)
// scaled while they are decoded, the first page of a PDF rendered with poppler. Only QImage
// is used, so it runs without a display. It makes the full thumbnail representation only,
// once per request, whatever quicker types the request would also take.
class QtThumbnailGenerator final : public ThumbnailGenerator {
public:
    explicit QtThumbnailGenerator(int threads = 3);
    // Requests not started are dropped; running ones finish first.
    ~QtThumbnailGenerator() override;
    QtThumbnailGenerator(const QtThumbnailGenerator&) = delete;
    QtThumbnailGenerator& operator=(const QtThumbnailGenerator&) = delete;

    std::shared_ptr<ThumbnailJob> generate(const ThumbnailRequest& request, UpdateHandler handler) override;
    // The primary screen's device pixel ratio while a GUI application runs, else 1.0.
    double mainScreenScale() const override;

private:
    dispatch::OperationQueue queue_;
};

// The decoding step on the calling thread: the image of request.path that fits
// request.width x request.height points at request.scale pixels per point, keeping its
// aspect ratio and never enlarged beyond its own pixels (a PDF page, having no pixels of
// its own, is rendered to fit); or why there is none.
std::variant<QImage, ThumbnailError> renderThumbnail(const ThumbnailRequest& request);

// The largest size with source's aspect ratio that fits box and is not larger than source
// (each side at least 1); an empty size when source or box is empty.
QSize fitWithin(QSize source, QSizeF box, bool allowEnlarging = false);

}  // namespace glimmora::thumbnails
