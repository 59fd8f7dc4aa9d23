/*
 * Draws one vector picture in a small frameless window and fades it by animating the window's
 * opacity. A caller uses make, fadeIn, fadeOut and then orderOut, which is what really hides the
 * window. fadeIn decides between translucent and opaque on each showing, and paintEvent follows
 * the attribute it set.
 */
#include "shell/menubar/HintPopupWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSvgRenderer>

#include "platform/desktop/CompositingManager.h"

namespace glimmora {

HintPopupWindow::HintPopupWindow(const QString& picture, QSize size)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint),
      size_(size),
      renderer_(std::make_unique<QSvgRenderer>(picture)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    // A first answer for the new window; fadeIn asks again, since a compositor can start or stop
    // between two showings.
    setAttribute(Qt::WA_TranslucentBackground, compositing());
    setFixedSize(size_);
    setWindowTitle(QStringLiteral("Glimmora hint"));
}

// Defined here because the header just forward-declares QSvgRenderer, and unique_ptr needs the
// full type to delete it.
HintPopupWindow::~HintPopupWindow() = default;

std::unique_ptr<HintPopupWindow> HintPopupWindow::make(HintKind kind) {
    switch (kind) {
        case HintKind::folderAdded:
            return std::make_unique<HintPopupWindow>(QStringLiteral(":/glimmora/hints/addedNotification.svg"),
                                                     QSize(119, 35));
        case HintKind::controlGrab:
            return std::make_unique<HintPopupWindow>(QStringLiteral(":/glimmora/hints/controlGrab.svg"),
                                                     QSize(337, 35));
        case HintKind::dragFromIcon:
            return std::make_unique<HintPopupWindow>(QStringLiteral(":/glimmora/hints/dragFromIcon.svg"),
                                                     QSize(303, 35));
    }
    // Reached for a value outside the three kinds; the caller then gets a null pointer.
    return {};
}

bool HintPopupWindow::compositing() const { return desktop::compositingManagerRunning(); }

void HintPopupWindow::fadeIn(QPoint topLeft) {
    move(topLeft);
    const bool fade = compositing();
    setAttribute(Qt::WA_TranslucentBackground, fade);
    // Without a compositor the window cannot be see-through: its shape is the rounded panel.
    if (fade) {
        clearMask();
    } else {
        QPainterPath panel;
        panel.addRoundedRect(QRectF(0, 0, size_.width(), size_.height()), kCornerRadius, kCornerRadius);
        setMask(QRegion(panel.toFillPolygon().toPolygon()));
    }
    // A fade still running would overwrite the opacity set next. That opacity is set before
    // show(), so the picture does not flash up at full strength.
    if (animation_) animation_->stop();
    setWindowOpacity(fade ? 0.0 : 1.0);
    show();
    raise();
    if (fade) animateOpacity(1.0);
}

void HintPopupWindow::fadeOut() {
    // Without a compositor nothing changes here, and the window stays visible until orderOut.
    if (compositing()) animateOpacity(0.0);
}

void HintPopupWindow::orderOut() {
    if (animation_) animation_->stop();
    hide();
}

void HintPopupWindow::animateOpacity(double to) {
    if (animation_) animation_->stop();
    auto* animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setDuration(static_cast<int>(kFade.count()));
    // Starts from the current opacity, so reversing a fade does not jump: a fade-out begun at
    // about 0.5 runs from there to 0, still over the full 250 ms.
    animation->setStartValue(windowOpacity());
    animation->setEndValue(to);
    animation_ = animation;
    // The animation deletes itself once stopped; animation_ is a QPointer and turns null then,
    // which is why its users test it first.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HintPopupWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!testAttribute(Qt::WA_TranslucentBackground)) {
        // No compositor: the corners outside the rounded picture show the panel colour.
        painter.fillRect(rect(), QColor(40, 40, 44));
    }
    renderer_->render(&painter, QRectF(QPointF(0, 0), QSizeF(size_)));
}

}  // namespace glimmora
