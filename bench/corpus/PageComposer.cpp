/*
 * Paints shapes and text through a borrowed QPainter and gathers the strings that were painted.
 * Single lines are cut to width by fitted(), painted, then passed to record(), which normalises
 * them into truth_; paragraph() wraps words and hands its lines to line(), and button() builds on
 * fill(), outline() and centred(). Pen, brush and font stay changed after a call, so code using
 * the painter directly has to set its own.
 */
#include "bench/corpus/PageComposer.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QStringList>

namespace glimmora::corpus {

QFont makeFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    // Pixel sizes keep text the same size whatever dots-per-metre value the target image carries;
    // point sizes would scale with it.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

PageComposer::PageComposer(QPainter& painter, const Vocabulary& vocabulary, Rng& rng)
    : painter_(painter), vocabulary_(vocabulary), rng_(rng) {}

void PageComposer::fill(const QRectF& box, const QColor& colour, qreal radius) {
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(colour);
    if (radius > 0) {
        painter_.drawRoundedRect(box, radius, radius);
    } else {
        painter_.drawRect(box);
    }
    painter_.setBrush(Qt::NoBrush);
}

void PageComposer::outline(const QRectF& box, const QColor& colour, qreal radius) {
    painter_.setPen(QPen(colour, 1));
    painter_.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path, so pulling the edges in by half a pixel puts the stroke
    // on whole pixels inside the box: edges at 0 and 10 are stroked at 0.5 and 9.5.
    painter_.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void PageComposer::hline(qreal x1, qreal x2, qreal y, const QColor& colour) {
    painter_.setPen(QPen(colour, 1));
    painter_.drawLine(QPointF(x1, y + 0.5), QPointF(x2, y + 0.5));
}

QString PageComposer::fitted(const QString& text, const QFontMetricsF& metrics, qreal maxWidth) const {
    if (metrics.horizontalAdvance(text) <= maxWidth) return text;
    QString kept;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        const QString candidate = kept.isEmpty() ? word : kept + ' ' + word;
        // Stopping at the first word that overflows makes the result a prefix of the text, empty
        // when the first word alone is too wide.
        if (metrics.horizontalAdvance(candidate) > maxWidth) break;
        kept = candidate;
    }
    return kept;
}

QString PageComposer::line(QPointF topLeft, qreal maxWidth, const QString& text, const QFont& font,
                           const QColor& colour) {
    const QFontMetricsF metrics(font);
    const QString shown = fitted(text, metrics, maxWidth);
    if (shown.isEmpty()) return shown;
    painter_.setFont(font);
    painter_.setPen(colour);
    painter_.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), shown);
    record(shown);
    return shown;
}

QString PageComposer::centred(const QRectF& box, const QString& text, const QFont& font, const QColor& colour) {
    const QFontMetricsF metrics(font);
    const QString shown = fitted(text, metrics, box.width());
    if (shown.isEmpty()) return shown;
    const qreal width = metrics.horizontalAdvance(shown);
    const qreal x = box.left() + (box.width() - width) / 2;
    const qreal top = box.top() + (box.height() - metrics.height()) / 2;
    painter_.setFont(font);
    painter_.setPen(colour);
    painter_.drawText(QPointF(x, top + metrics.ascent()), shown);
    record(shown);
    return shown;
}

QString PageComposer::runs(QPointF topLeft, qreal maxWidth, const std::vector<Run>& pieces, const QFont& font) {
    const QFontMetricsF metrics(font);
    painter_.setFont(font);
    qreal x = topLeft.x();
    QString shown;
    for (const Run& piece : pieces) {
        const qreal width = metrics.horizontalAdvance(piece.text);
        // Breaks rather than skips, so no later run is drawn after a missing one: with 100 px and
        // runs of 40, 50 and 20, the third would end at 110 and is left out.
        if (x + width - topLeft.x() > maxWidth) break;
        painter_.setPen(piece.colour);
        painter_.drawText(QPointF(x, topLeft.y() + metrics.ascent()), piece.text);
        x += width;
        shown += piece.text;
    }
    if (!shown.trimmed().isEmpty()) record(shown);
    return shown;
}

qreal PageComposer::paragraph(const QRectF& area, const QString& text, const QFont& font, const QColor& colour,
                              qreal spacing) {
    const QFontMetricsF metrics(font);
    const qreal step = metrics.height() * spacing;
    qreal y = area.top();
    QString current;
    auto flush = [&]() -> bool {
        if (current.isEmpty()) return true;
        if (y + metrics.height() > area.bottom()) return false;
        line(QPointF(area.left(), y), area.width(), current, font, colour);
        y += step;
        current.clear();
        return true;
    };
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        const QString candidate = current.isEmpty() ? word : current + ' ' + word;
        // A word wider than the area still becomes a line of its own, which keeps the wrapping
        // going; line() then paints nothing for it, yet the height advances.
        if (metrics.horizontalAdvance(candidate) <= area.width() || current.isEmpty()) {
            current = candidate;
            continue;
        }
        if (!flush()) return y - area.top();
        current = word;
    }
    flush();
    // Counts full steps: three lines of height 20 at spacing 1.35 give 3 * 27 = 81, trailing gap
    // included.
    return y - area.top();
}

qreal PageComposer::button(QPointF topLeft, qreal height, const QString& label, const QFont& font,
                           const QColor& fillColour, const QColor& textColour, const QColor& border) {
    const QFontMetricsF metrics(font);
    // SceneBuilder repeats this padding, 0.6 of the height on both sides, to know a button's width
    // before painting; change both together.
    const qreal padding = height * 0.6;
    const qreal width = metrics.horizontalAdvance(label) + 2 * padding;
    const QRectF box(topLeft, QSizeF(width, height));
    const qreal radius = height * 0.22;
    fill(box, fillColour, radius);
    if (border.isValid()) outline(box, border, radius);
    centred(box, label, font, textColour);
    return width;
}

void PageComposer::record(const QString& text) {
    // simplified() trims the ends and collapses inner whitespace, so code indentation and wide
    // cell gaps do not reach truth_.
    const QString clean = text.simplified();
    if (!clean.isEmpty()) truth_.push_back(clean.toStdString());
}

}  // namespace glimmora::corpus
