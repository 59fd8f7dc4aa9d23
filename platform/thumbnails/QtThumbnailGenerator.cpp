#include "platform/thumbnails/QtThumbnailGenerator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QString>
#include <poppler-qt6.h>

#include "platform/thumbnails/QtThumbnail.h"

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

QString toQString(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

bool looksLikePdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    return file.read(5) == "%PDF-";
}

std::variant<QImage, ThumbnailError> renderPdfPage(const QString& path, QSizeF box) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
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
    QImage image = page->renderToImage(dpi, dpi);
    if (image.isNull()) {
        return ThumbnailError{"the PDF page cannot be rendered"};
    }
    return image;
}

std::variant<QImage, ThumbnailError> decodeImage(const QString& path, QSizeF box) {
    QImageReader reader(path);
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
    const QString path = toQString(request.path);
    if (looksLikePdf(path)) {
        return renderPdfPage(path, box);
    }
    return decodeImage(path, box);
}

QtThumbnailGenerator::QtThumbnailGenerator(int threads) : queue_("thumbnails") {
    static std::once_flag allocationLimitSet;
    std::call_once(allocationLimitSet, [] { QImageReader::setAllocationLimit(kAllocationLimitMegabytes); });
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
            handler(std::nullopt, RepresentationType::thumbnail, std::get<ThumbnailError>(result));
        }
    });
    job->setOperation(operation);
    queue_.addOperation(operation);
    return job;
}

}  // namespace glimmora::thumbnails
