#pragma once
// The one place that decides when the search window goes away because the user turned
// elsewhere, and that remembers when and why it last went away.
//
// The search window hides when activation leaves the application. Activation moving to a
// window of ours that serves the search window (the preview, a menu, a pop-up: registered
// here, or any Qt pop-up, or a window transient for the search window) does not count;
// when activation then leaves that window for another application, the search window
// hides. A move or resize that the window manager performs at our request takes the
// activation away for its duration; that does not count either, unless the activation is
// still elsewhere once the pointer buttons are up again.
//
// Every hide is recorded with its reason, so that an action that comes right after a hide
// caused by that very action (a tray click that first takes the activation away) can tell
// it should not show the window again. Main thread only.
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;
class QWindow;

namespace glimmora {

class SearchWindowHider final : public QObject {
public:
    enum class Reason {
        deactivation,  // activation left the application
        shortcut,      // the global shortcut toggled the window
        statusItem,    // a click on the tray icon
        escape,        // Escape or the window's cancel
        other,
    };
    struct Record {
        Reason reason;
        std::chrono::steady_clock::time_point at;
    };
    struct Options {
        // Now; empty: the steady clock.
        std::function<std::chrono::steady_clock::time_point()> now;
        // Whether a pointer button is held (the end of a window-manager move shows as all
        // buttons up); empty: asks the X server, or Qt where there is none.
        std::function<bool()> pointerButtonHeld;
    };

    // hide puts the window away (the controller's hide); it is called with the reason
    // recorded already.
    SearchWindowHider(QWidget& searchWindow, std::function<void()> hide);
    SearchWindowHider(QWidget& searchWindow, std::function<void()> hide, Options options);
    ~SearchWindowHider() override;

    // Our own transient windows: activation moving to them keeps the search window. A
    // registered window that is destroyed unregisters itself.
    void registerTransientWindow(QWidget* window);
    void unregisterTransientWindow(QWidget* window);
    bool isTransientWindow(const QWindow* window) const;

    // The window manager starts moving or resizing the search window at our request.
    void windowManagerMoveResizeStarted();
    bool windowManagerMoveResizeInProgress() const { return moveResizeInProgress_; }

    // Hides the search window for a reason other than deactivation and records it.
    void hide(Reason reason);
    // Records a hide done elsewhere.
    void recordHide(Reason reason);

    // The last hide, if any.
    std::optional<Record> lastHide() const { return lastHide_; }
    // Whether the last hide came from activation leaving the application no more than
    // `within` ago.
    bool hidByDeactivationWithin(std::chrono::milliseconds within) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::chrono::steady_clock::time_point now() const;
    bool pointerButtonHeld() const;
    bool keepsSearchWindow(const QWindow* focus) const;
    void activationLeft();
    void focusWindowChanged(QWindow* focus);
    void checkMoveResizeEnded();
    void hideForDeactivation();

    QWidget& window_;
    std::function<void()> hide_;
    Options options_;
    std::vector<QPointer<QWidget>> transients_;
    std::optional<Record> lastHide_;
    bool moveResizeInProgress_ = false;
    // Activation went to one of our transient windows or was taken by a move; the search
    // window hides when it goes anywhere else.
    bool activationAway_ = false;
    QTimer moveResizeEndCheck_;
    int releasedChecks_ = 0;
};

}  // namespace glimmora
