#pragma once
#include <QImage>
#include <QRectF>
#include <QWidget>

namespace glimmora {

// Shows one image centred in its bounds, keeping the aspect ratio.
class ThumbnailImageView final : public QWidget {
    Q_OBJECT
public:
    enum class Scaling {
        proportionallyDown,      // shrunk to fit, never enlarged
        proportionallyUpOrDown,  // fitted to the bounds either way
    };

    explicit ThumbnailImageView(QWidget* parent = nullptr);

    // The image's device pixel ratio gives its size in points.
    void setImage(QImage image);
    void clearImage();
    const QImage& image() const { return image_; }
    bool hasImage() const { return !image_.isNull(); }
    // The image's size in device-independent points.
    QSizeF imagePointSize() const;

    void setScaling(Scaling scaling);
    Scaling scaling() const { return scaling_; }

    // Where the image is drawn, in this view's coordinates; empty without an image.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    Scaling scaling_ = Scaling::proportionallyDown;
};

}  // namespace glimmora
