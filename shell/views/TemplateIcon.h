#pragma once
// Icons drawn from vector sources in one colour, as template images are: the shape comes
// from the source, the colour from the palette, the pixels from the device pixel ratio of
// where they are shown.
#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace glimmora {

// The vector image at resource (":/glimmora/icons/…"), its shape filled with color, at
// size logical pixels and dpr device pixels per logical pixel. Null when the resource is
// missing or is not an image.
QPixmap renderTemplateIcon(const QString& resource, QSize size, const QColor& color, qreal dpr);

}  // namespace glimmora
