#include "shell/views/DividerView.h"

#include <QPainter>
#include <QPalette>

namespace glimmora {

DividerView::DividerView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor DividerView::lineColor() const {
    // Read at paint time, so a theme change shows at the next repaint.
    return palette().color(QPalette::Mid);
}

void DividerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), lineColor());
}

}  // namespace glimmora
