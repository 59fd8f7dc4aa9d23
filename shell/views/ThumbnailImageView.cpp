/*
 * Holds one image and paints it into a rectangle worked out afresh from the widget's size, the
 * image's size in points and the scaling mode. Setters store their value and request a repaint, so
 * nothing derived is cached that a resize could make stale.
 */
#include "shell/views/ThumbnailImageView.h"

#include <algorithm>

#include <QPainter>

namespace glimmora {

ThumbnailImageView::ThumbnailImageView(QWidget* parent) : QWidget(parent) {
    // Clicks and hover belong to the cell underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThumbnailImageView::setImage(QImage image) {
    image_ = std::move(image);
    update();
}

void ThumbnailImageView::clearImage() {
    if (image_.isNull()) return;
    image_ = QImage();
    update();
}

QSizeF ThumbnailImageView::imagePointSize() const { return image_.isNull() ? QSizeF() : image_.deviceIndependentSize(); }

void ThumbnailImageView::setScaling(Scaling scaling) {
    if (scaling_ == scaling) return;
    scaling_ = scaling;
    update();
}

QRectF ThumbnailImageView::imageRect() const {
    const QSizeF image = imagePointSize();
    // Keeps the divisions below from meeting a zero size.
    if (image.isEmpty() || width() <= 0 || height() <= 0) return {};
    // The smaller ratio fits both sides: a 200x100 image in a 100x100 view gets 0.5, so 100x50 at
    // (0, 25).
    double factor = std::min(width() / image.width(), height() / image.height());
    if (scaling_ == Scaling::proportionallyDown) factor = std::min(factor, 1.0);
    const QSizeF drawn = image * factor;
    return QRectF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height());
}

void ThumbnailImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(), image_);
}

}  // namespace glimmora
