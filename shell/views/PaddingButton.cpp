/*
 * Widens a push button by adding twice a stored padding to the style's own size hint, and has the
 * layout measure again when that padding changes.
 */
#include "shell/views/PaddingButton.h"

#include <algorithm>
#include <cmath>

namespace glimmora {

PaddingButton::PaddingButton(QWidget* parent) : QPushButton(parent) {}

PaddingButton::PaddingButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {}

void PaddingButton::setPadding(qreal padding) {
    const qreal clamped = std::max<qreal>(0, padding);
    if (clamped == padding_) return;
    padding_ = clamped;
    updateGeometry();
}

QSize PaddingButton::sizeHint() const {
    QSize size = QPushButton::sizeHint();
    // A padding of 2.25 adds 4.5, rounded to 5 pixels.
    size.rwidth() += static_cast<int>(std::lround(padding_ * 2));
    return size;
}

}  // namespace glimmora
