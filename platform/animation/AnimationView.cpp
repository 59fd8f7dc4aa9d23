/*
 * Plays an animation inside a widget by stepping a frame number on a timer and painting the
 * matching frame. Playing, showing, hiding and changes of the window all lead to updateTimer(),
 * which alone decides whether the timer runs. Each tick advances the frame and asks for a repaint;
 * painting renders into a kept image, which is reused while neither frame nor size has changed.
 * Without an animation the widget draws an arrow instead, and mouse and space bar still report
 * clicks.
 */
#include "platform/animation/AnimationView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimerEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "platform/animation/AnimationCache.h"

namespace glimmora::animation {

AnimationView::AnimationView(const QString& name, QWidget* parent)
    : AnimationView(AnimationCache::shared().animation(name), parent) {}

AnimationView::AnimationView(std::shared_ptr<LottieAnimation> animation, QWidget* parent)
    : QWidget(parent), animation_(std::move(animation)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    resize(sizeHint());
}

AnimationView::~AnimationView() = default;

QSize AnimationView::sizeHint() const {
    if (!animation_) return {kFallbackSize, kFallbackSize};
    // Fractions are cut off: a width of 40.8 gives 40.
    return {static_cast<int>(animation_->width()), static_cast<int>(animation_->height())};
}

void AnimationView::play() {
    playing_ = true;
    updateTimer();
}

void AnimationView::stop() {
    playing_ = false;
    updateTimer();
    // A repaint is needed only if another frame was showing.
    if (frame_ != 0) {
        frame_ = 0;
        update();
    }
}

void AnimationView::setOpacity(qreal opacity) {
    // Clamped before comparing, so setting 1.5 on a fully opaque player changes nothing and causes
    // no repaint.
    opacity = std::clamp<qreal>(opacity, 0.0, 1.0);
    if (qFuzzyCompare(opacity, opacity_)) return;
    opacity_ = opacity;
    update();
}

int AnimationView::frameInterval() const {
    const double rate = animation_ ? animation_->frameRate() : 0;
    // Written as a negation so that a rate that is not a number also takes the default.
    if (!(rate > 0)) return 33;
    // Milliseconds per frame, rounded and at least 10: 60 frames a second give 17, while 200 would
    // give 5 and are held at 10.
    return std::max(10, static_cast<int>(std::lround(1000.0 / rate)));
}

bool AnimationView::onScreen() const {
    if (!isVisible()) return false;
    const QWidget* top = window();
    if (top->isMinimized()) return false;
    const QWindow* handle = top->windowHandle();
    // Offscreen and not yet mapped windows count as on screen once they are visible.
    return !handle || handle->isExposed() || !handle->handle();
}

void AnimationView::updateTimer() {
    // The stand-in arrow has nothing to animate.
    const bool wanted = playing_ && animation_ && onScreen();
    if (wanted && !timer_.isActive()) {
        timer_.start(frameInterval(), Qt::PreciseTimer, this);
    } else if (!wanted && timer_.isActive()) {
        timer_.stop();
    }
    // Done on every call, because the native window can appear or change between calls, and the
    // filter must sit on the current one.
    watchWindow();
}

void AnimationView::watchWindow() {
    // A minimised or covered window sends no hide event to its widgets; its expose
    // changes tell when frames stop being seen and when they are seen again.
    QWindow* handle = isVisible() ? window()->windowHandle() : nullptr;
    if (handle == watchedWindow_) return;
    // The pointer clears itself when the window is destroyed, so a window that is gone is not
    // touched here.
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = handle;
    if (watchedWindow_) watchedWindow_->installEventFilter(this);
}

bool AnimationView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ &&
        (event->type() == QEvent::Expose || event->type() == QEvent::WindowStateChange ||
         event->type() == QEvent::Hide || event->type() == QEvent::Show)) {
        updateTimer();
    }
    // The event is only observed. It goes on to the window as usual.
    return QWidget::eventFilter(watched, event);
}

void AnimationView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // Catches a player that went out of sight without an event reaching it. The frame stays where
    // it was, so playing resumes there.
    if (!onScreen()) {
        updateTimer();
        return;
    }
    // The animation is not null here, because updateTimer() starts the timer only when there is
    // one.
    const std::size_t count = animation_->frameCount();
    // Adding to the left side, not subtracting from count, keeps an animation without frames from
    // wrapping round to a huge number. With three frames, the tick at frame 2 ends the run.
    if (frame_ + 1 >= count) {
        // A single run ends with its last frame still showing; only stop() goes back to the first.
        if (!looping_) {
            playing_ = false;
            updateTimer();
            return;
        }
        frame_ = 0;
    } else {
        ++frame_;
    }
    update();
}

void AnimationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTimer();
}

void AnimationView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTimer();
}

void AnimationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    if (!animation_) {
        drawFallback(painter);
    } else {
        // The image is kept in device pixels so that it stays sharp: a 40 by 40 widget at a ratio
        // of 1.5 gets 60 by 60.
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (frameImage_.size() != pixels) {
            frameImage_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            // No real frame has this number, so the new image is sure to be rendered below.
            imageFrame_ = static_cast<std::size_t>(-1);
        }
        // Repaints for opacity or focus reuse the image. It is null when the widget has no area,
        // and then there is nothing to render into.
        if (imageFrame_ != frame_ && !frameImage_.isNull()) {
            // A new image starts with undefined pixels, and a kept one still holds the previous
            // frame.
            frameImage_.fill(Qt::transparent);
            animation_->render(frame_, reinterpret_cast<std::uint32_t*>(frameImage_.bits()),
                               static_cast<std::size_t>(frameImage_.width()),
                               static_cast<std::size_t>(frameImage_.height()),
                               static_cast<std::size_t>(frameImage_.bytesPerLine()));
            // Makes the painter draw the image at the widget's logical size and not at its pixel
            // count.
            frameImage_.setDevicePixelRatio(ratio);
            imageFrame_ = frame_;
            ++framesDrawn_;
        }
        painter.drawImage(QPointF(0, 0), frameImage_);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // The focus frame stays fully visible on a dimmed player.
        painter.setOpacity(1.0);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void AnimationView::drawFallback(QPainter& painter) const {
    // A disc with a right-pointing arrow, in the palette's accent colour.
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves a margin of 3 on each side. At the fallback size of 40 the disc is 34 across and the
    // arrow's line about 2.8 wide.
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    const qreal side = std::min(box.width(), box.height());
    const QRectF disc(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Highlight));
    painter.drawEllipse(disc);
    QPen pen(palette().color(QPalette::HighlightedText), std::max<qreal>(2.0, side / 12));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = disc.center();
    const qreal r = side / 2;
    QPainterPath arrow;
    arrow.moveTo(c.x() - r * 0.45, c.y());
    arrow.lineTo(c.x() + r * 0.42, c.y());
    // Starts the arrow's head as a separate stroke: from above, to the tip on the right, and back
    // below.
    arrow.moveTo(c.x() + r * 0.05, c.y() - r * 0.38);
    arrow.lineTo(c.x() + r * 0.45, c.y());
    arrow.lineTo(c.x() + r * 0.05, c.y() + r * 0.38);
    painter.drawPath(arrow);
}

void AnimationView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AnimationView::mouseReleaseEvent(QMouseEvent* event) {
    // Counts only when the press began here. Letting go outside the widget ends the press without
    // a click.
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        event->accept();
        if (rect().contains(event->position().toPoint())) emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AnimationView::keyPressEvent(QKeyEvent* event) {
    // Reached with Tab: the space bar is the keyboard's click.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && event->modifiers() == Qt::NoModifier) {
        // A held key repeats, and the condition above lets only its first press through, so one
        // press gives one click.
        event->accept();
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace glimmora::animation
