#pragma once
// The EWMH hint that keeps a window out of taskbars and pagers, for X11 sessions.
class QWindow;

namespace glimmora::dock {

// Adds or removes _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER on window's
// native window. Call it before the window is mapped: the window system reads the state
// when it maps the window. Does nothing outside X11.
void setSkipTaskbarHint(QWindow& window, bool skip);

}  // namespace glimmora::dock
