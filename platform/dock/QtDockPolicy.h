#pragma once
// Whether Glimmora's windows have taskbar entries, for a desktop without a Dock.
//
// Out of the taskbar, our ordinary top-level windows become Qt::Tool windows, which the
// window system shows without a taskbar entry (on X11 they are utility windows, transient
// for the application, and carry _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER,
// so taskbars and pagers skip them). A window that changes kind while on screen is shown
// again in the same place. Windows shown later follow the
// policy in force: it is applied before they reach the screen. Dialogs, menus and other
// windows that are not ordinary top-level windows are left alone.
#include <QObject>

#include "platform/dock/DockPolicy.h"

class QWidget;

namespace glimmora::dock {

class QtDockPolicy final : public QObject, public DockPolicy {
public:
    // Needs the QApplication; watches the windows it shows from now on.
    QtDockPolicy();
    ~QtDockPolicy() override;

    void setShowsInTaskbar(bool shows) override;
    // Best effort: raises and asks the window system to activate our frontmost window.
    void activate() override;

    bool showsInTaskbar() const { return showsInTaskbar_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QWidget& window, bool beforeShowing) const;

    bool showsInTaskbar_ = true;
};

}  // namespace glimmora::dock
