#pragma once
// The windows the application delegate shows and hides, as it sees them.
#include <chrono>
#include <functional>

class QPoint;

namespace glimmora {

// A window the delegate brings up: the preferences window, the walkthrough.
class AppWindow {
public:
    virtual ~AppWindow() = default;
    virtual bool isVisible() const = 0;
    // Shows the window (ordered front); does not activate the application.
    virtual void showWindow() = 0;
};

// The search window: also hidden by the delegate, and the place the preferences and help
// actions start from.
class SearchWindow : public AppWindow {
public:
    // Hides the window; its text, style and items stay.
    virtual void hideWindow() = 0;
    virtual void setDidTapPreferences(std::function<void()> block) = 0;
    virtual void setOpenHelpBlock(std::function<void()> block) = 0;
    // Pops up the settings menu at a point in global coordinates (the tray icon's right
    // click shows the same menu as the settings button).
    virtual void showSettingsMenuAt(const QPoint& globalPosition) { (void)globalPosition; }
    // Whether the window last went away because activation left the application, no more
    // than `within` ago (a click elsewhere that hid it may be meant to hide it).
    virtual bool hidByDeactivationWithin(std::chrono::milliseconds within) const {
        (void)within;
        return false;
    }
};

// The status item in the tray, as the delegate uses it.
class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual void setOpenWindow(std::function<void()> block) = 0;
    virtual void setCloseWindow(std::function<void()> block) = 0;
    // Takes the item out of the tray.
    virtual void remove() = 0;
};

}  // namespace glimmora
