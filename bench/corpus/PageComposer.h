#pragma once
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <string>
#include <vector>

#include "bench/corpus/Rng.h"
#include "bench/corpus/Vocabulary.h"

namespace glimmora::corpus {

// A piece of a line in its own colour (syntax highlighting).
struct Run {
    QString text;
    QColor colour;
};

// Draws text onto a page and keeps, for every line it draws, the text that is visible:
// whatever does not fit is dropped word by word before drawing, so the truth never holds
// text that was clipped away.
class PageComposer {
public:
    PageComposer(QPainter& painter, const Vocabulary& vocabulary, Rng& rng);

    QPainter& painter() { return painter_; }
    const Vocabulary& words() const { return vocabulary_; }
    Rng& rng() { return rng_; }

    void fill(const QRectF& box, const QColor& colour, qreal radius = 0);
    void outline(const QRectF& box, const QColor& colour, qreal radius = 0);
    void hline(qreal x1, qreal x2, qreal y, const QColor& colour);

    // Left-aligned with its top at `topLeft`; returns what was drawn (empty when not even the
    // first word fits).
    QString line(QPointF topLeft, qreal maxWidth, const QString& text, const QFont& font, const QColor& colour);
    // Centred in `box` both ways, trimmed to its width.
    QString centred(const QRectF& box, const QString& text, const QFont& font, const QColor& colour);
    // Runs drawn one after another on one line; runs past `maxWidth` are left out.
    QString runs(QPointF topLeft, qreal maxWidth, const std::vector<Run>& pieces, const QFont& font);
    // Wraps prose into `area` line by line, stopping at its bottom; returns the height used.
    qreal paragraph(const QRectF& area, const QString& text, const QFont& font, const QColor& colour, qreal spacing = 1.35);
    // A filled, rounded button with its label centred; returns its width.
    qreal button(QPointF topLeft, qreal height, const QString& label, const QFont& font, const QColor& fillColour,
                 const QColor& textColour, const QColor& border = QColor());

    // Records text drawn by other means (several cells that make one table row).
    void record(const QString& text);
    const std::vector<std::string>& truth() const { return truth_; }

private:
    QString fitted(const QString& text, const QFontMetricsF& metrics, qreal maxWidth) const;

    QPainter& painter_;
    const Vocabulary& vocabulary_;
    Rng& rng_;
    std::vector<std::string> truth_;
};

// Font sizes are pixel sizes at device scale 1; a 2x image draws them twice as large.
QFont makeFont(const QString& family, int pixelSize, bool bold = false);

}  // namespace glimmora::corpus
