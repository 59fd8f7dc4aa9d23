/*
 * Tracks whether the pointer is over a cell and fades a tint in or out to match. Enter and leave
 * events, or updateTracking when the cell itself moves, lead to mouseEntered and mouseExited,
 * which set inTracking_ and start the animation; each animation step stores overlayColor_ and
 * requests a repaint. Cells register with OverlayViewManager so that one gaining the hover can
 * clear the others through notify.
 */
#include "shell/views/GMItemView.h"

#include <QCursor>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "shell/views/OverlayViewManager.h"

namespace glimmora {

QColor GMItemView::hoverTint() { return QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.4f); }
QColor GMItemView::clearTint() { return QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.0f); }
QColor GMItemView::selectedBackground() { return QColor(168, 168, 171); }

GMItemView::GMItemView(QWidget* parent)
    : QWidget(parent), overlayColor_(clearTint()), overlayTarget_(clearTint()), animation_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_Hover);
    animation_->setDuration(kHoverAnimationMs);
    animation_->setEasingCurve(QEasingCurve::Linear);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        overlayColor_ = value.value<QColor>();
        update();
    });
    OverlayViewManager::sharedInstance().addObserver(this);
}

// The manager keeps a plain pointer to this cell, so it must be withdrawn before the cell is gone.
GMItemView::~GMItemView() { OverlayViewManager::sharedInstance().removeObserver(this); }

void GMItemView::mouseEntered() {
    if (inTracking_) return;
    inTracking_ = true;
    // The previous cell drops its highlight before this one starts to fade in.
    OverlayViewManager::sharedInstance().notifyAllOtherObservers(this);
    animateOverlay(hoverTint());
}

void GMItemView::mouseExited(QPoint globalPointer) {
    // Leave events also come when a child takes the pointer or a popup opens; only a
    // pointer that really is outside ends the hover.
    if (containsGlobal(globalPointer)) return;
    inTracking_ = false;
    animateOverlay(clearTint());
}

void GMItemView::updateTracking(QPoint globalPointer) {
    if (containsGlobal(globalPointer) && isVisible()) {
        if (!inTracking_) mouseEntered();
    } else if (inTracking_) {
        mouseExited(globalPointer);
    }
}

void GMItemView::notify() {
    if (!inTracking_) return;
    // Stopping comes first: a running fade would overwrite the cleared colour at its next step.
    animation_->stop();
    overlayColor_ = clearTint();
    overlayTarget_ = clearTint();
    inTracking_ = false;
    update();
}

void GMItemView::setBackgroundSelected(bool selected) {
    if (backgroundSelected_ == selected) return;
    backgroundSelected_ = selected;
    update();
}

void GMItemView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    mouseEntered();
}

void GMItemView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // A leave event carries no position, so the pointer is asked for directly.
    mouseExited(QCursor::pos());
}

void GMItemView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // The selection fill goes down first, so a hovered selected cell shows the tint blended over
    // it.
    if (backgroundSelected_) painter.fillPath(shape, selectedBackground());
    if (overlayColor_.alpha() > 0) painter.fillPath(shape, overlayColor_);
}

void GMItemView::animateOverlay(const QColor& target) {
    animation_->stop();
    overlayTarget_ = target;
    // Starting from the colour reached so far avoids a jump when the direction changes midway: a
    // fade-in left at alpha 0.2 runs from 0.2 back to 0, again over the full 200 ms.
    animation_->setStartValue(overlayColor_);
    animation_->setEndValue(target);
    animation_->start();
}

bool GMItemView::containsGlobal(QPoint globalPointer) const { return rect().contains(mapFromGlobal(globalPointer)); }

}  // namespace glimmora
