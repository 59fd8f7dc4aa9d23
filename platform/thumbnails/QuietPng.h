#pragma once
// PNG reading that prints nothing. Qt's PNG reader leaves libpng's own error printing on, so
// every damaged PNG it meets writes to stderr; libpng's simplified reader keeps its errors
// in the image record instead.
#include <cstddef>

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace glimmora::thumbnails {

bool isPng(const QByteArray& bytes);

// The size the header declares; invalid when the header cannot be read.
QSize quietPngSize(const QByteArray& bytes);

// The whole image as 32-bit ARGB; null when it is damaged or has more than maxPixels pixels.
QImage readPngQuietly(const QByteArray& bytes, std::size_t maxPixels);

}  // namespace glimmora::thumbnails
