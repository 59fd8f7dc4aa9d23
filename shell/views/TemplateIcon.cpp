/*
 * Rasterizes a vector resource at device resolution and then recolours it, so the shape's coverage
 * survives and its own colours are lost.
 */
#include "shell/views/TemplateIcon.h"

#include <cmath>

#include <QPainter>
#include <QSvgRenderer>

namespace glimmora {

QPixmap renderTemplateIcon(const QString& resource, QSize size, const QColor& color, qreal dpr) {
    QSvgRenderer renderer(resource);
    if (!renderer.isValid() || size.isEmpty() || !(dpr > 0)) return {};
    // Rounded up so a fractional ratio cuts nothing off: 18 logical pixels at 1.25 are 22.5,
    // giving 23.
    QPixmap pixmap(static_cast<int>(std::ceil(size.width() * dpr)), static_cast<int>(std::ceil(size.height() * dpr)));
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // Drawn at the device's own resolution, so that no scaling smears or steps it.
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
        // SourceIn keeps the alpha already painted, so transparent areas stay transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
    }
    // Set after painting; set earlier, the painter would scale the drawing by dpr a second time.
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

}  // namespace glimmora
