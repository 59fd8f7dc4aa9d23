/*
 * Supplies icons from the desktop theme where it has them and from line drawings otherwise. themed
 * tries the given names in order and falls back to drawn, which wraps a GlyphEngine in a QIcon.
 * The engine stores only which glyph to draw and paints it on request, so size and colour are
 * settled at paint time rather than when the icon is made.
 */
#include "preferences/PreferencesIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace glimmora::preferences_icons {

namespace {

// Paints at any size, so the icon stays sharp at every scale.
class GlyphEngine final : public QIconEngine {
public:
    explicit GlyphEngine(Glyph glyph) : glyph_(glyph) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Reading the application palette on each paint lets an existing icon pick up a changed
        // colour scheme.
        const QPalette palette = QApplication::palette();
        QColor color = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The glyph is fitted into the largest centred square. A 32 x 20 rect gives side 20, an
        // offset of 6 from the left and none from the top, and a scale of 20 / 24.
        const qreal side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);  // drawn on a 24 x 24 grid
        // The pen width is in grid units and scales with the glyph: 1.8 pixels at size 24, 0.9 at
        // size 12.
        QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        switch (glyph_) {
        case Glyph::gear: {
            // Eight teeth, 45 degrees apart, run from 7.5 to 10 units off the centre. The inner
            // save and restore stop the rotations from adding up.
            for (int i = 0; i < 8; ++i) {
                painter->save();
                painter->translate(12, 12);
                painter->rotate(i * 45.0);
                painter->drawLine(QPointF(0, -7.5), QPointF(0, -10));
                painter->restore();
            }
            painter->drawEllipse(QPointF(12, 12), 7, 7);
            painter->drawEllipse(QPointF(12, 12), 2.8, 2.8);
            break;
        }
        case Glyph::display:
            painter->drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
            painter->drawLine(QPointF(12, 16), QPointF(12, 19.5));
            painter->drawLine(QPointF(8, 20), QPointF(16, 20));
            break;
        case Glyph::folder: {
            QPainterPath path;
            path.moveTo(3, 6.5);
            path.lineTo(9, 6.5);
            path.lineTo(11, 8.5);
            path.lineTo(21, 8.5);
            path.lineTo(21, 19);
            path.lineTo(3, 19);
            path.closeSubpath();
            painter->drawPath(path);
            break;
        }
        case Glyph::sliders:
            // The lines lie at y = 6, 12 and 18, with knobs at x = 8, 15 and 8. Only the knobs are
            // filled.
            for (int i = 0; i < 3; ++i) {
                const qreal y = 6 + i * 6;
                const qreal knob = i == 1 ? 15 : 8;
                painter->drawLine(QPointF(3, y), QPointF(21, y));
                painter->setBrush(color);
                painter->drawEllipse(QPointF(knob, y), 2.2, 2.2);
                painter->setBrush(Qt::NoBrush);
            }
            break;
        case Glyph::plus:
            painter->drawLine(QPointF(12, 6), QPointF(12, 18));
            painter->drawLine(QPointF(6, 12), QPointF(18, 12));
            break;
        case Glyph::minus:
            painter->drawLine(QPointF(6, 12), QPointF(18, 12));
            break;
        }
        // Matches the save above, so the caller's painter gets back its transform, pen and brush.
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined; without this fill, stray pixels could show around
        // the strokes.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // QIcon calls this when it needs its own copy of a shared engine; the glyph is the only state
    // to carry over.
    QIconEngine* clone() const override { return new GlyphEngine(glyph_); }

private:
    Glyph glyph_;
};

}  // namespace

QIcon drawn(Glyph glyph) { return QIcon(new GlyphEngine(glyph)); }  // the icon owns the engine

QIcon themed(const QStringList& names, Glyph glyph) {
    for (const QString& name : names) {
        // The check comes first because fromTheme gives an empty icon for an unknown name, which
        // would hide the drawn fallback.
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    }
    return drawn(glyph);
}

}  // namespace glimmora::preferences_icons
