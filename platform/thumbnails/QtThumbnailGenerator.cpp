#include "platform/thumbnails/QtThumbnailGenerator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include <QBuffer>
#include <QList>
#include <QLoggingCategory>
#include <QVariant>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QString>
#include <poppler-qt6.h>

#include "platform/files/RegularFile.h"
#include "platform/images/GifFirstFrame.h"
#include "platform/reporting/UsageReporter.h"
#include "platform/thumbnails/QtThumbnail.h"
#include "platform/thumbnails/QuietPng.h"

namespace glimmora::thumbnails {
namespace {

// Large enough for any real screenshot decoded in full (8K x 8K at 32 bits is 256 MB),
// small enough that a file whose header claims absurd dimensions fails instead of
// exhausting memory.
constexpr int kAllocationLimitMegabytes = 512;

// PNG and GIF readers scale while decoding row by row, which keeps memory low but takes
// about twice as long as decoding whole and scaling once. Images up to this many pixels
// (64 MB at 32 bits, a 5K screenshot) are decoded whole; larger ones are scaled while they
// are read. JPEG always scales while decoding: its decoder does that cheaply.
constexpr qint64 kWholeDecodePixels = 16 * 1024 * 1024;

class QtJob final : public ThumbnailJob {
public:
    void cancel() override {
        cancelled_.store(true);
        std::shared_ptr<dispatch::Operation> operation;
        {
            std::lock_guard lock(mutex_);
            operation = operation_.lock();
        }
        if (operation) {
            operation->cancel();
        }
    }
    bool isCancelled() const { return cancelled_.load(); }
    void setOperation(const std::shared_ptr<dispatch::Operation>& operation) {
        std::lock_guard lock(mutex_);
        operation_ = operation;
    }

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    // Weak: the operation's block holds this job.
    std::weak_ptr<dispatch::Operation> operation_;
};

// No screenshot file comes near this; a larger file is refused unread.
constexpr std::size_t kMaxFileBytes = 256u << 20;
// The decoded-size limit the recognizer uses too, for PNGs and for GIF screens and frames.
constexpr std::size_t kMaxGifPixels = 50'000'000;
// A page that takes longer than this to draw (millions of strokes) gets no thumbnail,
// instead of holding a thumbnail thread for minutes.
constexpr std::chrono::seconds kPdfRenderBudget{10};

bool isPdf(const QByteArray& bytes) { return bytes.startsWith("%PDF-"); }

struct RenderDeadline {
    std::chrono::steady_clock::time_point at;
};

bool pastDeadline(const QVariant& closure) {
    return std::chrono::steady_clock::now() > closure.value<RenderDeadline>().at;
}

std::variant<QImage, ThumbnailError> renderPdfPage(const QByteArray& bytes, QSizeF box) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document || document->isLocked()) {
        return ThumbnailError{"the PDF document cannot be opened"};
    }
    if (document->numPages() < 1) {
        return ThumbnailError{"the PDF document has no pages"};
    }
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page) {
        return ThumbnailError{"the PDF page cannot be read"};
    }
    const QSizeF points = page->pageSizeF();
    const QSize fit = fitWithin(points.toSize().expandedTo(QSize(1, 1)), box, true);
    if (fit.isEmpty() || points.isEmpty()) {
        return ThumbnailError{"the PDF page has no size"};
    }
    // Points are 1/72 inch; this resolution makes the page's longer fitting side fill the box.
    const double dpi = 72.0 * std::min(box.width() / points.width(), box.height() / points.height());
    const QVariant deadline = QVariant::fromValue(RenderDeadline{std::chrono::steady_clock::now() + kPdfRenderBudget});
    QImage image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
                                       &pastDeadline, deadline);
    if (pastDeadline(deadline)) {
        return ThumbnailError{"the PDF page takes too long to render"};
    }
    if (image.isNull()) {
        return ThumbnailError{"the PDF page cannot be rendered"};
    }
    return image;
}

// Only the first frame, after every frame's declared size has been checked: Qt's reader
// would allocate whatever a frame claims.
std::variant<QImage, ThumbnailError> decodeGif(const QByteArray& bytes, QSizeF box) {
    const auto frame = images::decodeFirstGifFrame(std::string_view(bytes.constData(), bytes.size()), kMaxGifPixels);
    if (!frame) {
        return ThumbnailError{"the GIF image cannot be decoded"};
    }
    QImage indexed(frame->indexes.data(), frame->width, frame->height, frame->width, QImage::Format_Indexed8);
    QList<QRgb> colours(frame->palette.begin(), frame->palette.end());
    indexed.setColorTable(colours);
    QImage image = indexed.convertToFormat(QImage::Format_ARGB32);
    const QSize fit = fitWithin(image.size(), box);
    if (image.size() != fit) {
        image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

std::variant<QImage, ThumbnailError> decodePng(const QByteArray& bytes, QSizeF box) {
    QImage image = readPngQuietly(bytes, kMaxGifPixels);
    if (image.isNull()) {
        return ThumbnailError{"the PNG image cannot be decoded"};
    }
    const QSize fit = fitWithin(image.size(), box);
    if (image.size() != fit) {
        image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

std::variant<QImage, ThumbnailError> decodeImage(const QByteArray& bytes, QSizeF box) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) {
        return ThumbnailError{reader.errorString().toStdString()};
    }
    // The orientation is applied after decoding, so the fit is worked out on the turned
    // size and handed to the reader in the stored orientation.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize shown = turned ? stored.transposed() : stored;
    const QSize fit = fitWithin(shown, box);
    const QSize scaled = turned ? fit.transposed() : fit;
    const bool decodeWhole =
        reader.format() != "jpeg" && qint64(stored.width()) * stored.height() <= kWholeDecodePixels;
    if (scaled != stored && !decodeWhole) {
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return ThumbnailError{reader.errorString().toStdString()};
    }
    if (image.size() != fit) {
        image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

// Damaged and hostile files are expected here; what went wrong is recorded as a usage
// event, not printed. Poppler's messages go to its error callback, Qt's image readers print
// through their own logging categories, so those are switched off and every other category
// is left as it was.
QLoggingCategory::CategoryFilter previousCategoryFilter = nullptr;

void quietImageReaderCategories(QLoggingCategory* category) {
    if (previousCategoryFilter != nullptr) {
        previousCategoryFilter(category);
    }
    if (std::strncmp(category->categoryName(), "qt.gui.imageio", 14) == 0) {
        for (const QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg}) {
            category->setEnabled(type, false);
        }
    }
}

void ignorePopplerMessage(const QString&, const QVariant&) {}

void quietImageLibraries() {
    Poppler::setDebugErrorFunction(&ignorePopplerMessage, QVariant());
    previousCategoryFilter = QLoggingCategory::installFilter(&quietImageReaderCategories);
}

}  // namespace

QSize fitWithin(QSize source, QSizeF box, bool allowEnlarging) {
    if (source.isEmpty() || !(box.width() > 0) || !(box.height() > 0)) {
        return {};
    }
    double factor = std::min(box.width() / source.width(), box.height() / source.height());
    if (!allowEnlarging) {
        factor = std::min(factor, 1.0);
    }
    const int width = std::max(1, static_cast<int>(std::lround(source.width() * factor)));
    const int height = std::max(1, static_cast<int>(std::lround(source.height() * factor)));
    return {width, height};
}

std::variant<QImage, ThumbnailError> renderThumbnail(const ThumbnailRequest& request) {
    const double scale = request.scale > 0 ? request.scale : 1.0;
    const QSizeF box(request.width * scale, request.height * scale);
    if (!(box.width() >= 1) || !(box.height() >= 1)) {
        return ThumbnailError{"the requested size is empty"};
    }
    // Read once from a descriptor checked to be a regular file: Qt and Poppler would open a
    // FIFO named like an image and wait for a writer for ever.
    const std::optional<std::string> read = files::readRegularFile(request.path, kMaxFileBytes);
    if (!read) {
        return ThumbnailError{"the file is not a readable regular file"};
    }
    const QByteArray bytes = QByteArray::fromStdString(*read);
    if (isPdf(bytes)) {
        return renderPdfPage(bytes, box);
    }
    if (images::looksLikeGif(*read)) {
        return decodeGif(bytes, box);
    }
    if (isPng(bytes)) {
        return decodePng(bytes, box);
    }
    return decodeImage(bytes, box);
}

QtThumbnailGenerator::QtThumbnailGenerator(int threads) : queue_("thumbnails") {
    static std::once_flag librariesSetUp;
    std::call_once(librariesSetUp, [] {
        QImageReader::setAllocationLimit(kAllocationLimitMegabytes);
        quietImageLibraries();
    });
    queue_.setMaxConcurrentOperationCount(std::max(1, threads));
}

QtThumbnailGenerator::~QtThumbnailGenerator() { queue_.cancelAllOperations(); }

double QtThumbnailGenerator::mainScreenScale() const {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return 1.0;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

std::shared_ptr<ThumbnailJob> QtThumbnailGenerator::generate(const ThumbnailRequest& request,
                                                             UpdateHandler handler) {
    auto job = std::make_shared<QtJob>();
    auto operation = dispatch::Operation::make([job, request, handler = std::move(handler)] {
        if (job->isCancelled()) {
            return;
        }
        std::variant<QImage, ThumbnailError> result = renderThumbnail(request);
        if (job->isCancelled()) {
            return;
        }
        if (QImage* image = std::get_if<QImage>(&result)) {
            handler(fromQImage(std::move(*image), request.scale), RepresentationType::thumbnail, std::nullopt);
        } else {
            const ThumbnailError& error = std::get<ThumbnailError>(result);
            reporting::Reporting::record("thumbnail_failed", {{"reason", error.message}});
            handler(std::nullopt, RepresentationType::thumbnail, error);
        }
    });
    job->setOperation(operation);
    queue_.addOperation(operation);
    return job;
}

}  // namespace glimmora::thumbnails
