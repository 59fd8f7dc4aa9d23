#include "platform/preview/PreviewDecoder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QFile>
#include <QImageReader>
#include <poppler-qt6.h>

namespace glimmora::preview {

QSize fittedSize(QSize source, QSize box, bool enlarge) {
    if (source.isEmpty() || box.isEmpty()) return {};
    double scale = std::min(double(box.width()) / source.width(), double(box.height()) / source.height());
    if (!enlarge) scale = std::min(scale, 1.0);
    return QSize(std::max(1, int(std::lround(source.width() * scale))),
                 std::max(1, int(std::lround(source.height() * scale))));
}

bool isPdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(5) == "%PDF-";
}

namespace {

std::unique_ptr<Poppler::Document> openPdf(const QString& path) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked() || document->numPages() < 1) return nullptr;
    return document;
}

PreviewContent decodePdf(const QString& path, QSize box) {
    PreviewContent content;
    std::unique_ptr<Poppler::Document> document = openPdf(path);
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
    QImage image = page->renderToImage(72.0 * scale, 72.0 * scale);
    if (image.isNull()) return content;
    content.kind = PreviewContent::Kind::still;
    content.image = std::move(image);
    content.sourceSize = points.toSize();
    return content;
}

}  // namespace

QSize previewSourceSize(const QString& path) {
    if (isPdf(path)) {
        std::unique_ptr<Poppler::Document> document = openPdf(path);
        if (!document) return {};
        std::unique_ptr<Poppler::Page> page = document->page(0);
        return page ? page->pageSizeF().toSize() : QSize();
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) size.transpose();
    return size;
}

PreviewContent decodePreview(const QString& path, QSize box) {
    if (isPdf(path)) return decodePdf(path, box);
    PreviewContent content;
    QImageReader reader(path);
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
    if (image.width() >= 4 * fit.width() && image.height() >= 4 * fit.height()) {
        image = image.scaled(fit * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    if (image.size() != fit) image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    content.kind = animated ? PreviewContent::Kind::animated : PreviewContent::Kind::still;
    content.image = std::move(image);
    return content;
}

}  // namespace glimmora::preview
