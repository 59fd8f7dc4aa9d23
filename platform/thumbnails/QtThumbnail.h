#pragma once
// The bridge between thumbnails that code without Qt passes around and Qt's image type.
#include <QImage>

#include "platform/thumbnails/Thumbnail.h"

namespace glimmora::thumbnails {

// The pixels of a thumbnail made by the Qt generator (or by fromQImage); a null image for
// an empty thumbnail or one made elsewhere. The image's device pixel ratio is its scale.
const QImage& toQImage(const Thumbnail& thumbnail);

// Wraps image (sharing its pixels) as a thumbnail for scale pixels per point.
Thumbnail fromQImage(QImage image, double scale);

}  // namespace glimmora::thumbnails
