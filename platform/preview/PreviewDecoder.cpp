#include "platform/preview/PreviewDecoder.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include <QBuffer>
#include <QFile>
#include <QVariant>
#include <QImageReader>
#include <poppler-qt6.h>

#include "platform/files/RegularFile.h"
#include "platform/images/GifFirstFrame.h"
#include "platform/thumbnails/QuietPng.h"

namespace glimmora::preview {

QSize fittedSize(QSize source, QSize box, bool enlarge) {
    if (source.isEmpty() || box.isEmpty()) return {};
    double scale = std::min(double(box.width()) / source.width(), double(box.height()) / source.height());
    if (!enlarge) scale = std::min(scale, 1.0);
    return QSize(std::max(1, int(std::lround(source.width() * scale))),
                 std::max(1, int(std::lround(source.height() * scale))));
}

bool isPdf(const QString& path) {
    const auto prefix = files::readRegularFilePrefix(QFile::encodeName(path).toStdString(), 5);
    return prefix && *prefix == "%PDF-";
}

namespace {

// No screenshot comes near these; what is larger is not shown.
constexpr std::size_t kMaxFileBytes = 256u << 20;
constexpr std::size_t kMaxGifPixels = 50'000'000;  // also for PNGs
// A page that takes longer to draw (millions of strokes) is not shown.
constexpr std::chrono::seconds kPdfRenderBudget{10};

// The bytes of path when it is a regular file: Qt and Poppler would open a FIFO named like
// a picture and wait for a writer for ever, here on the main thread.
std::optional<QByteArray> readPicture(const QString& path) {
    const auto bytes = files::readRegularFile(QFile::encodeName(path).toStdString(), kMaxFileBytes);
    if (!bytes) return std::nullopt;
    return QByteArray::fromStdString(*bytes);
}

bool isGif(const QByteArray& bytes) { return images::looksLikeGif(std::string_view(bytes.constData(), bytes.size())); }

// Every frame of a GIF declares its own size; Qt's reader and QMovie allocate whatever a
// frame claims, so a GIF is shown only when all its frames are within bounds.
bool gifWithinBounds(const QByteArray& bytes) {
    return images::decodeFirstGifFrame(std::string_view(bytes.constData(), bytes.size()), kMaxGifPixels).has_value();
}

struct RenderDeadline {
    std::chrono::steady_clock::time_point at;
};

bool pastDeadline(const QVariant& closure) {
    return std::chrono::steady_clock::now() > closure.value<RenderDeadline>().at;
}

std::unique_ptr<Poppler::Document> openPdf(const QByteArray& bytes) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document || document->isLocked() || document->numPages() < 1) return nullptr;
    return document;
}

PreviewContent decodePdf(const QByteArray& bytes, QSize box) {
    PreviewContent content;
    std::unique_ptr<Poppler::Document> document = openPdf(bytes);
    if (!document) return content;
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page) return content;
    const QSizeF points = page->pageSizeF();
    if (points.isEmpty()) return content;
    // A page is drawn at whatever resolution fills the box, small pages too.
    const double scale = std::min(box.width() / points.width(), box.height() / points.height());
    if (!(scale > 0)) return content;
    const QVariant deadline = QVariant::fromValue(RenderDeadline{std::chrono::steady_clock::now() + kPdfRenderBudget});
    QImage image = page->renderToImage(72.0 * scale, 72.0 * scale, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr,
                                       nullptr, &pastDeadline, deadline);
    if (image.isNull() || pastDeadline(deadline)) return content;
    content.kind = PreviewContent::Kind::still;
    content.image = std::move(image);
    content.sourceSize = points.toSize();
    return content;
}

// Brings a decoded picture down to fit in two steps, a cheap halving first, so a 4K
// screenshot costs a fraction of one smooth pass over every pixel.
QImage scaledToFit(QImage image, QSize fit) {
    if (image.width() >= 4 * fit.width() && image.height() >= 4 * fit.height()) {
        image = image.scaled(fit * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    if (image.size() != fit) image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Through libpng's quiet reader: Qt's would print every damaged file's errors.
PreviewContent decodePng(const QByteArray& bytes, QSize box) {
    PreviewContent content;
    QImage image = thumbnails::readPngQuietly(bytes, kMaxGifPixels);
    if (image.isNull()) return content;
    content.sourceSize = image.size();
    content.image = scaledToFit(std::move(image), fittedSize(content.sourceSize, box));
    content.kind = PreviewContent::Kind::still;
    return content;
}

}  // namespace

QSize previewSourceSize(const QString& path) {
    const std::optional<QByteArray> bytes = readPicture(path);
    if (!bytes) return {};
    if (bytes->startsWith("%PDF-")) {
        std::unique_ptr<Poppler::Document> document = openPdf(*bytes);
        if (!document) return {};
        std::unique_ptr<Poppler::Page> page = document->page(0);
        return page ? page->pageSizeF().toSize() : QSize();
    }
    if (isGif(*bytes) && !gifWithinBounds(*bytes)) return {};
    if (thumbnails::isPng(*bytes)) return thumbnails::quietPngSize(*bytes);
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) size.transpose();
    return size;
}

PreviewContent decodePreview(const QString& path, QSize box) {
    PreviewContent content;
    const std::optional<QByteArray> bytes = readPicture(path);
    if (!bytes) return content;
    if (bytes->startsWith("%PDF-")) return decodePdf(*bytes, box);
    if (isGif(*bytes) && !gifWithinBounds(*bytes)) return content;
    if (thumbnails::isPng(*bytes)) return decodePng(*bytes, box);
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) return content;
    // The orientation is applied after decoding: fit the turned size, ask for the stored one.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize shown = turned ? stored.transposed() : stored;
    const QSize fit = fittedSize(shown, box);
    content.sourceSize = shown;
    const bool animated = reader.supportsAnimation() && reader.imageCount() > 1;
    // Formats that can decode at a smaller size (JPEG through its DCT scaling) are asked
    // to; the others are decoded whole and brought down in two steps, a cheap halving
    // first, so a 4K screenshot costs a fraction of one smooth pass over every pixel.
    const bool scalesWhileReading = reader.supportsOption(QImageIOHandler::ScaledSize);
    if (fit != shown && scalesWhileReading) reader.setScaledSize(turned ? fit.transposed() : fit);
    QImage image = reader.read();
    if (image.isNull()) return content;
    image = scaledToFit(std::move(image), fit);
    content.kind = animated ? PreviewContent::Kind::animated : PreviewContent::Kind::still;
    if (animated) content.animation = *bytes;
    content.image = std::move(image);
    return content;
}

}  // namespace glimmora::preview
