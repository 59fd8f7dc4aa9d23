#include "shell/views/MainWindow.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include "shell/views/ResultsGridView.h"

namespace glimmora {
namespace {

// The screen part of DISPLAY (":0.1" is screen 1); 0 when it has none.
int defaultScreenNumber() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr) return 0;
    const char* colon = std::strrchr(display, ':');
    if (colon == nullptr) return 0;
    const char* dot = std::strchr(colon, '.');
    return dot == nullptr ? 0 : std::atoi(dot + 1);
}

bool x11CompositingManagerRunning() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(defaultScreenNumber());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
                              nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;  // nobody ever claimed it
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

}  // namespace

bool compositingManagerRunning() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) return x11CompositingManagerRunning();
    // A Wayland session is its own compositor.
    return platform.startsWith(QLatin1String("wayland"));
}

std::optional<QString> typedSearchText(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
    const QString text = event.text();
    if (text.isEmpty()) return std::nullopt;
    for (const QChar ch : text) {
        if (!ch.isPrint()) return std::nullopt;  // Backspace, Tab, Return, Delete, ...
    }
    return text;
}

MainWindow::MainWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    if (compositingManagerRunning()) {
        setAttribute(Qt::WA_TranslucentBackground);
        translucent_ = true;
    }
    // Keys are routed before the focused widget sees them.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    if (qApp) qApp->removeEventFilter(this);
}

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

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // A key press goes first to the focus widget (or the window without one) and then,
        // when ignored, up through its parents; only that first delivery is routed.
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        const bool firstDelivery = focus != nullptr ? widget == focus : widget == this;
        if (firstDelivery && widget->window() == this && routeKeyPress(*static_cast<QKeyEvent*>(event))) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && didResignMain) didResignMain();
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    // The window has no title bar: dragging its background moves it, except over the grid,
    // where a press selects.
    QWidget* under = childAt(event->position().toPoint());
    bool overGrid = false;
    for (QWidget* w = under; w != nullptr && w != this; w = w->parentWidget()) {
        if (qobject_cast<ResultsGridView*>(w) != nullptr) overGrid = true;
    }
    if (event->button() == Qt::LeftButton && !overGrid && windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace glimmora
