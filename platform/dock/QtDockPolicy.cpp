#include "platform/dock/QtDockPolicy.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <utility>

#include "platform/dock/X11Activation.h"
#include "platform/dock/X11TaskbarHint.h"

namespace glimmora::dock {

namespace {

// Marks the windows that are tool windows because of us, so that only those are turned
// back into ordinary windows.
constexpr const char* kHiddenFromTaskbar = "glimmoraHiddenFromTaskbar";

bool isManaged(const QWidget& widget) {
    if (!widget.isWindow() || !widget.property(dock::kFollowsTaskbarPolicyProperty).toBool()) {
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

// Windows a person works in, as opposed to menus, tooltips, the tray icon and the like.
bool isActivatable(const QWidget& widget) {
    if (!widget.isWindow()) return false;
    if (widget.windowFlags() & (Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus)) return false;
    switch (widget.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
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
        if (isActivatable(*widget)) {
            std::erase_if(shown_, [widget](const QPointer<QWidget>& w) { return w.isNull() || w == widget; });
            shown_.emplace_back(widget);
            if (std::exchange(activationPending_, false)) {
                // Once the show has run its course, so the window is the one shown last.
                QMetaObject::invokeMethod(this, [this] { activate(); }, Qt::QueuedConnection);
            }
        }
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

QWidget* QtDockPolicy::activationTarget() const {
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
        if (*it && (*it)->isVisible()) return it->data();
    }
    QWidget* active = QApplication::activeWindow();
    return active != nullptr && active->isVisible() ? active : nullptr;
}

void QtDockPolicy::activate() {
    const std::optional<std::uint32_t> time = std::exchange(nextActivationTime_, std::nullopt);
    QWidget* target = activationTarget();
    if (target == nullptr) {
        // The application was activated before it had a window (at launch): the first window
        // that comes up takes the activation, as it would in an application already active.
        activationPending_ = true;
        nextActivationTime_ = time;
        return;
    }
    target->raise();
    QWindow* handle = target->windowHandle();
    // Qt asks with the time of the last input it saw; a launch's own time is newer.
    if (time && handle != nullptr && requestX11Activation(*handle, *time)) {
        return;
    }
    target->activateWindow();
    if (handle != nullptr) {
        handle->requestActivate();
    }
}

}  // namespace glimmora::dock
