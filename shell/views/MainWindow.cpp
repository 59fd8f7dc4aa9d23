/*
 * Runs a frameless top-level window that supplies what a frame normally would: border, shadow,
 * moving and edge resizing. Two event filters feed eventFilter: the one on the application catches
 * key presses before the focused widget and passes them to routeKeyPress, and the one on the
 * native window lets handleWindowMouseEvent claim presses in the resize band before child widgets
 * do. Whether a compositor runs is decided once in the constructor, and translucent_ then governs
 * the shadow margins, and through them the content rectangle, the border position and the shadow
 * painting.
 */
#include "shell/views/MainWindow.h"

#include <memory>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <QWindow>

#include "platform/desktop/CompositingManager.h"
#include "shell/views/ResultsGridView.h"

namespace glimmora {
// A single unprintable character rejects the whole text. Shift+A gives "A" and passes, Ctrl+A is
// absent because of its modifier, and a bare Shift press has no text. A space counts as printable,
// so callers that treat it specially must check for it beforehand.
std::optional<QString> typedSearchText(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
    const QString text = event.text();
    if (text.isEmpty()) return std::nullopt;
    for (const QChar ch : text) {
        if (!ch.isPrint()) return std::nullopt;  // Backspace, Tab, Return, Delete, ...
    }
    return text;
}

namespace {

// Draws the window's border over whatever content lies beneath it.
class WindowBorderView final : public QWidget {
public:
    explicit WindowBorderView(MainWindow& window) : QWidget(&window), window_(window) {
        // The border covers the entire content, so without this it would swallow the clicks meant
        // for the widgets below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("windowBorder"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(window_.borderColor(), 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen is centred on its path, so the half-pixel inset fills whole pixels: at
        // width 100 the sides run at 0.5 and 99.5 and cover the first and last columns.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    MainWindow& window_;
};

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    if (desktop::compositingManagerRunning()) {
        // This has to be set before the native window is created, and translucent_ before
        // contentRect() is used below, since the margins depend on it.
        setAttribute(Qt::WA_TranslucentBackground);
        translucent_ = true;
    }
    border_ = new WindowBorderView(*this);
    border_->setGeometry(contentRect());
    border_->raise();
    // Keys are routed before the focused widget sees them.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    // qApp is null if the application object was destroyed before this window.
    if (qApp) qApp->removeEventFilter(this);
}

// The order of the checks matters: Space is printable and would otherwise reach keyPressed. The
// Space test ignores modifiers, so Shift+Space goes to showQuickLook too. A comma without Ctrl
// falls through and is treated as typed text. Unset callbacks leave the key unconsumed, except for
// Ctrl+comma.
bool MainWindow::routeKeyPress(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Space) {
        return showQuickLook && showQuickLook();
    }
    if ((event.modifiers() & Qt::ControlModifier) && event.key() == Qt::Key_Comma) {
        if (openPreferences) openPreferences();
        return true;
    }
    if (event.key() == Qt::Key_Escape) {
        if (closeWindow && closeWindow()) return true;
        if (cancelOperation) {
            cancelOperation();
            return true;
        }
        return false;
    }
    const std::optional<QString> text = typedSearchText(event);
    if (text && keyPressed) return keyPressed(*text);
    return false;
}

QMargins MainWindow::shadowMargins() const {
    return translucent_ ? QMargins(kShadowSize, kShadowSize, kShadowSize, kShadowSize) : QMargins();
}

QColor MainWindow::borderColor() const {
    QColor color = palette().color(QPalette::WindowText);
    // The text colour contrasts with the window in light and dark themes alike; the low alpha
    // keeps the line faint.
    color.setAlphaF(0.28);
    return color;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    border_->setGeometry(contentRect());
    // Content widgets created after the border stack above it, so each resize brings it back to
    // the top.
    border_->raise();
}

void MainWindow::paintEvent(QPaintEvent*) {
    if (!translucent_) return;
    // A soft shadow around the content: rings of falling opacity, darkest at the edge.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces pixels, alpha included. With the default blending, painting a
    // transparent colour would change nothing and old shadow would remain.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF content = contentRect();
    for (int i = kShadowSize; i >= 1; --i) {
        // Alpha grows quadratically towards the content: i = 12 gives t = 1/13 and alpha 0, i = 6
        // gives 17, and i = 1 gives 51. The filled shapes overlap, so the inner ones darken what
        // the outer ones left. The offset of 2 shifts the shadow downwards.
        const double t = 1.0 - static_cast<double>(i) / (kShadowSize + 1);
        QColor shade(0, 0, 0, static_cast<int>(std::lround(60 * t * t)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(content.adjusted(-i, -i + 2, i, i + 2), i, i);
    }
}

// Measured from the outer window edge, not from the content, so with a shadow the band lies inside
// the margin. At width 100, x from 0 to 5 is left and 94 to 99 is right; a corner yields two
// edges.
Qt::Edges MainWindow::resizeEdgesAt(const QPoint& position) const {
    Qt::Edges edges;
    if (!rect().contains(position)) return edges;
    if (position.x() < kResizeBand) edges |= Qt::LeftEdge;
    if (position.x() >= width() - kResizeBand) edges |= Qt::RightEdge;
    if (position.y() < kResizeBand) edges |= Qt::TopEdge;
    if (position.y() >= height() - kResizeBand) edges |= Qt::BottomEdge;
    return edges;
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The native window does not exist at construction but does by the time of showing; the flag
    // keeps later shows from installing the filter again.
    if (!watchingWindow_ && windowHandle() != nullptr) {
        windowHandle()->installEventFilter(this);
        watchingWindow_ = true;
    }
}

namespace {

Qt::CursorShape edgeCursor(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top-left and bottom-right corners share the diagonal that falls to the right; the other
        // two use the rising one. Callers pass at least one edge, as an empty set would end up
        // with the vertical cursor.
        const bool falling = (edges.testFlag(Qt::LeftEdge) && edges.testFlag(Qt::TopEdge)) ||
                             (edges.testFlag(Qt::RightEdge) && edges.testFlag(Qt::BottomEdge));
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

}  // namespace

bool MainWindow::handleWindowMouseEvent(QEvent* event) {
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::Edges edges = resizeEdgesAt(mouse->position().toPoint());
    if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
        // The frameless window's edges show that they resize, as a frame's would.
        if (edges) {
            windowHandle()->setCursor(edgeCursor(edges));
            edgeCursor_ = true;
        } else if (edgeCursor_) {
            windowHandle()->unsetCursor();
            edgeCursor_ = false;
        }
        // Hover moves are passed on even inside the band, so child widgets keep getting them.
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges) {
        // The callback runs first so that its owner is prepared before the window manager takes
        // the activation.
        if (willStartSystemMoveResize) willStartSystemMoveResize();
        windowHandle()->startSystemResize(edges);
        return true;
    }
    return false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && windowHandle() != nullptr) {
        if (handleWindowMouseEvent(event)) return true;
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // A key press goes first to the window's focus widget (or the window without one)
        // and then, when ignored, up through its parents; only that first delivery is
        // routed. The window's own focus widget, not the application's: keys reach the
        // window whenever the X server gives it the focus, also in the moments when Qt
        // does not count it as the active window yet.
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* focus = focusWidget();
        const bool firstDelivery = focus != nullptr ? widget == focus : widget == this;
        if (firstDelivery && widget->window() == this && routeKeyPress(*static_cast<QKeyEvent*>(event))) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    // The window has no title bar: dragging its background moves it, except over the grid,
    // where a press selects.
    QWidget* under = childAt(event->position().toPoint());
    bool overGrid = false;
    // childAt returns the deepest widget, which may be a cell inside the grid, so the parents are
    // searched as well.
    for (QWidget* w = under; w != nullptr && w != this; w = w->parentWidget()) {
        if (qobject_cast<ResultsGridView*>(w) != nullptr) overGrid = true;
    }
    if (event->button() == Qt::LeftButton && !overGrid && windowHandle() != nullptr) {
        if (willStartSystemMoveResize) willStartSystemMoveResize();
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace glimmora
