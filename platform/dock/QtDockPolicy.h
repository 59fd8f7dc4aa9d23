#pragma once
// Whether Glimmora's windows have taskbar entries, for a desktop without a Dock.
//
// Out of the taskbar, our ordinary top-level windows become Qt::Tool windows, which the
// window system shows without a taskbar entry (on X11 they are utility windows, transient
// for the application, and carry _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER,
// so taskbars and pagers skip them). A window that changes kind while on screen is shown
// again in the same place. Windows shown later follow the
// policy in force: it is applied before they reach the screen. Only windows that carry
// dock::kFollowsTaskbarPolicyProperty are governed; dialogs, menus and every other window
// are left alone.
#include <cstdint>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "platform/dock/DockPolicy.h"

class QWidget;

namespace glimmora::dock {

class QtDockPolicy final : public QObject, public DockPolicy {
public:
    // Needs the QApplication; watches the windows it shows from now on.
    QtDockPolicy();
    ~QtDockPolicy() override;

    void setShowsInTaskbar(bool shows) override;
    // Best effort: raises and asks the window system to activate the window shown last (or
    // else the active one), with the time given for it when there is one. With no window on
    // screen yet, the next window a person works in is activated as it is shown.
    void activate() override;
    // The X server time of the input that asked for the next activation (a second launch's
    // startup id); used once.
    void setNextActivationTime(std::uint32_t time) { nextActivationTime_ = time; }
    // The window activate() would bring forward now.
    QWidget* activationTarget() const;

    bool showsInTaskbar() const { return showsInTaskbar_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QWidget& window, bool beforeShowing) const;

    bool showsInTaskbar_ = true;
    // Top-level windows in the order they were last shown, the latest last.
    std::vector<QPointer<QWidget>> shown_;
    std::optional<std::uint32_t> nextActivationTime_;
    bool activationPending_ = false;
};

}  // namespace glimmora::dock
