#include "platform/dock/QtDockPolicy.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "platform/dock/X11TaskbarHint.h"

namespace glimmora::dock {

namespace {

// Marks the windows that are tool windows because of us, so that only those are turned
// back into ordinary windows.
constexpr const char* kHiddenFromTaskbar = "glimmoraHiddenFromTaskbar";

bool isManaged(const QWidget& widget) {
    if (!widget.isWindow()) {
        return false;
    }
    // Windows the window manager never sees (the tray icon, pop-ups) have no taskbar entry
    // to hide and are never what activation should go to.
    if (widget.windowFlags() & Qt::BypassWindowManagerHint) {
        return false;
    }
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Window || (type == Qt::Tool && widget.property(kHiddenFromTaskbar).toBool());
}

Qt::WindowFlags withType(Qt::WindowFlags flags, Qt::WindowType type) {
    return (flags & ~Qt::WindowType_Mask) | type;
}

}  // namespace

QtDockPolicy::QtDockPolicy() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

QtDockPolicy::~QtDockPolicy() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

void QtDockPolicy::setShowsInTaskbar(bool shows) {
    showsInTaskbar_ = shows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (isManaged(*window)) {
            apply(*window, false);
        }
    }
}

void QtDockPolicy::apply(QWidget& window, bool beforeShowing) const {
    const Qt::WindowType wanted = showsInTaskbar_ ? Qt::Window : Qt::Tool;
    if (window.windowType() == wanted) {
        return;
    }
    const Qt::WindowFlags flags = withType(window.windowFlags(), wanted);
    window.setProperty(kHiddenFromTaskbar, !showsInTaskbar_);
    if (beforeShowing) {
        // Mid-show the native window exists but is not mapped yet: telling it the new
        // type now makes it appear with that type, without being recreated.
        window.overrideWindowFlags(flags);
        if (QWindow* handle = window.windowHandle()) {
            handle->setFlags(flags);
        }
        return;
    }
    const bool visible = window.isVisible();
    const QRect geometry = window.geometry();
    // Changing the type of a window recreates it hidden; bring it back where it was.
    window.setWindowFlags(flags);
    if (visible) {
        window.setGeometry(geometry);
        window.show();
    }
}

bool QtDockPolicy::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isManaged(*widget)) {
            apply(*widget, true);
            // Tool windows are enough for most taskbars; the explicit hint is for the rest.
            if (QWindow* handle = widget->windowHandle()) {
                setSkipTaskbarHint(*handle, !showsInTaskbar_);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void QtDockPolicy::activate() {
    QWidget* target = QApplication::activeWindow();
    if (target == nullptr) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && isManaged(*window)) {
                target = window;
                break;
            }
        }
    }
    if (target == nullptr) {
        return;
    }
    target->raise();
    target->activateWindow();
    if (QWindow* handle = target->windowHandle()) {
        handle->requestActivate();
    }
}

}  // namespace glimmora::dock
