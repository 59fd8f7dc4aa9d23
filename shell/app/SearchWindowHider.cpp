/*
 * Turns the search window's activation events and the application's focus changes into one hide
 * call with a recorded reason. A deactivation enters through eventFilter and activationLeft, which
 * either hides at once or sets activationAway_ and waits. While that flag is set,
 * focusWindowChanged and the timer-driven checkMoveResizeEnded decide between keeping the window
 * and hiding it. windowManagerMoveResizeStarted has to run before the move takes the activation,
 * or the deactivation counts as the user leaving.
 */
#include "shell/app/SearchWindowHider.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "platform/qt/X11Pointer.h"

namespace glimmora {
namespace {

using namespace std::chrono_literals;

// How often the end of a window-manager move is looked for, and for how many looks the
// buttons must stay up before activation still elsewhere counts (the window manager gives
// the activation back a moment after the release).
constexpr auto kMoveResizeCheckInterval = 100ms;
// With looks 100 ms apart, the third one comes roughly 200 to 300 ms after the release.
constexpr int kReleasedChecksBeforeLeaving = 3;

}  // namespace

SearchWindowHider::SearchWindowHider(QWidget& searchWindow, std::function<void()> hide)
    : SearchWindowHider(searchWindow, std::move(hide), Options{}) {}

SearchWindowHider::SearchWindowHider(QWidget& searchWindow, std::function<void()> hide, Options options)
    : window_(searchWindow), hide_(std::move(hide)), options_(std::move(options)) {
    window_.installEventFilter(this);
    // The window hears nothing when activation passes from a pop-up to another application, so the
    // focus window is followed as well.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* focus) { focusWindowChanged(focus); });
    moveResizeEndCheck_.setInterval(kMoveResizeCheckInterval);
    connect(&moveResizeEndCheck_, &QTimer::timeout, this, [this] { checkMoveResizeEnded(); });
}

SearchWindowHider::~SearchWindowHider() { window_.removeEventFilter(this); }

std::chrono::steady_clock::time_point SearchWindowHider::now() const {
    return options_.now ? options_.now() : std::chrono::steady_clock::now();
}

bool SearchWindowHider::pointerButtonHeld() const {
    return options_.pointerButtonHeld ? options_.pointerButtonHeld() : qt::pointerButtonHeld();
}

void SearchWindowHider::registerTransientWindow(QWidget* window) {
    if (window == nullptr) return;
    // Destroyed widgets leave null pointers behind; dropping them here keeps the list from growing
    // with each short-lived menu.
    std::erase_if(transients_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    if (std::find(transients_.begin(), transients_.end(), window) == transients_.end()) transients_.emplace_back(window);
}

void SearchWindowHider::unregisterTransientWindow(QWidget* window) {
    std::erase_if(transients_, [window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
}

bool SearchWindowHider::isTransientWindow(const QWindow* window) const {
    if (window == nullptr) return false;
    const Qt::WindowType type = window->type();
    if (type == Qt::Popup || type == Qt::ToolTip) return true;
    // Walks the whole chain, so a dialog opened from a window that is itself transient for the
    // search window counts too.
    for (const QWindow* parent = window->transientParent(); parent != nullptr; parent = parent->transientParent()) {
        if (parent == window_.windowHandle()) return true;
    }
    for (const QPointer<QWidget>& w : transients_) {
        if (w && w->window()->windowHandle() == window) return true;
    }
    return false;
}

bool SearchWindowHider::keepsSearchWindow(const QWindow* focus) const {
    // A null focus means that no window of this application has the focus, so it never keeps the
    // search window.
    return focus != nullptr && (focus == window_.windowHandle() || isTransientWindow(focus));
}

void SearchWindowHider::windowManagerMoveResizeStarted() {
    moveResizeInProgress_ = true;
    releasedChecks_ = 0;
    moveResizeEndCheck_.start();
}

void SearchWindowHider::hide(Reason reason) {
    // Flag and record are settled before the callback, so events raised while the window goes away
    // already find the new state.
    activationAway_ = false;
    recordHide(reason);
    if (hide_) hide_();
}

void SearchWindowHider::recordHide(Reason reason) { lastHide_ = Record{reason, now()}; }

bool SearchWindowHider::hidByDeactivationWithin(std::chrono::milliseconds within) const {
    // The limit is inclusive: a deactivation hide exactly 200 ms old still counts for 200 ms. A
    // later hide for another reason replaces the record and makes this false.
    return lastHide_ && lastHide_->reason == Reason::deactivation && now() - lastHide_->at <= within;
}

bool SearchWindowHider::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
        case QEvent::WindowDeactivate:
            // Not while it is being hidden: that takes the activation too.
            if (window_.isVisible() && !window_.isHidden()) activationLeft();
            break;
        case QEvent::WindowActivate:
            activationAway_ = false;
            break;
        // Without this reset, a check left running could hide the window after it is shown again.
        case QEvent::Hide:
            activationAway_ = false;
            moveResizeInProgress_ = false;
            moveResizeEndCheck_.stop();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SearchWindowHider::activationLeft() {
    // Qt has already made the new window the focus window when the old one hears of it.
    if (moveResizeInProgress_ || isTransientWindow(QGuiApplication::focusWindow())) {
        activationAway_ = true;
        return;
    }
    hideForDeactivation();
}

void SearchWindowHider::focusWindowChanged(QWindow* focus) {
    if (!activationAway_ || !window_.isVisible() || window_.isHidden()) return;
    if (focus == window_.windowHandle()) {
        activationAway_ = false;
        return;
    }
    // During a move the timer decides, since the focus is expected to be elsewhere.
    if (moveResizeInProgress_ || keepsSearchWindow(focus)) return;
    hideForDeactivation();
}

void SearchWindowHider::checkMoveResizeEnded() {
    if (pointerButtonHeld()) {
        releasedChecks_ = 0;
        return;
    }
    // With activation back, the first released look ends the move. With it still away, looks 1 and
    // 2 return here and look 3 goes on; a button pressed in between starts the count again.
    if (++releasedChecks_ < kReleasedChecksBeforeLeaving && activationAway_) return;
    moveResizeInProgress_ = false;
    moveResizeEndCheck_.stop();
    if (!activationAway_ || !window_.isVisible()) return;
    if (keepsSearchWindow(QGuiApplication::focusWindow())) {
        // On a transient window the flag stays true, so the next focus change can still hide the
        // search window.
        activationAway_ = QGuiApplication::focusWindow() != window_.windowHandle();
        return;
    }
    hideForDeactivation();
}

void SearchWindowHider::hideForDeactivation() {
    moveResizeInProgress_ = false;
    moveResizeEndCheck_.stop();
    hide(Reason::deactivation);
}

}  // namespace glimmora
