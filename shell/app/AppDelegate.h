#pragma once
// The application's delegate: the launch sequence, the global shortcut's toggle, the
// status item's click, the end of the walkthrough, termination and the few application
// actions. One instance for the life of the process; main thread only.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPoint>
#include <QRect>

#include "shell/app/AppWindow.h"

namespace glimmora {

class GlimmoraDataSourceHelper;

namespace defaults {
class UserDefaults;
}
namespace autostart {
class RFStartAtLoginController;
}
namespace shortcut {
class ShortcutBinder;
}

class AppDelegate {
public:
    using ShortcutBinderFactory = std::function<std::unique_ptr<shortcut::ShortcutBinder>(
        std::shared_ptr<defaults::UserDefaults> defaults, std::string key, std::function<void()> action)>;

    // What the delegate builds and talks to. Factories left empty make nothing.
    struct Services {
        // Empty: UserDefaults::standard().
        std::shared_ptr<defaults::UserDefaults> defaults;
        // Starts the crash reporter and the usage-event client; empty: Reporting::start.
        std::function<void()> startReporting;
        // The global shortcut; empty: the X11 key grab.
        ShortcutBinderFactory makeShortcutBinder;
        // The model; empty: the model with its real collaborators.
        std::function<std::unique_ptr<GlimmoraDataSourceHelper>()> makeDataSourceHelper;
        std::function<std::unique_ptr<SearchWindow>(GlimmoraDataSourceHelper&)> makeSearchWindow;
        std::function<std::unique_ptr<StatusItem>(GlimmoraDataSourceHelper&)> makeStatusItem;
        std::function<std::unique_ptr<AppWindow>(GlimmoraDataSourceHelper&)> makePreferencesWindow;
        std::function<std::unique_ptr<AppWindow>(GlimmoraDataSourceHelper&)> makeWalkthrough;
        // The walkthrough of a first launch, already on screen, or none when it is not needed.
        // It runs didFinish once when the user leaves its last page (the walkthrough that
        // "Help" opens reports to no one).
        std::function<std::unique_ptr<AppWindow>(GlimmoraDataSourceHelper&, std::function<void()> didFinish)>
            showWalkthroughIfNecessary;
        // Brings the application to the front, ahead of other applications.
        std::function<void()> activateApplication;
        // The status item's window in global coordinates; none while it has no window.
        std::function<std::optional<QRect>()> statusItemWindowFrame;
        // The pointer in global coordinates; empty: QCursor::pos().
        std::function<QPoint()> pointerLocation;
        // Null: RFStartAtLoginController::sharedInstance().
        autostart::RFStartAtLoginController* startAtLogin = nullptr;
        // Tells the person something once, without waiting for an answer; empty: a
        // message box of its own.
        std::function<void(const std::string&)> showNotice;
    };

    static constexpr const char* kCrashOnExceptionsKey = "NSApplicationCrashOnExceptions";
    static constexpr const char* kDontShowStartAtLoginPromptKey = "dontShowStartAtLoginPrompt";
    // A tray click this soon after the search window hid because activation left the
    // application is the click that took the activation: it closes, never reopens.
    static constexpr std::chrono::milliseconds kStatusItemClickAfterHide{400};

    explicit AppDelegate(Services services);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch sequence; runs once, from the running event loop.
    void applicationDidFinishLaunching();
    // Another launch asked this instance to come forward: show the search window and
    // activate. Always true.
    bool applicationShouldHandleReopen();
    void applicationWillTerminate();
    // A click on the status item: hides a visible search window, else opens it when the
    // pointer is inside the status item's window, or when the tray tells no geometry.
    void showPopup();
    // The walkthrough of a first launch ended.
    void ftueDidFinish();
    // The global shortcut.
    void toggleMainWindowFromShortcut();

    // Application actions.
    void clearAllData();
    void startAtLogin();
    void dontStartAtLogin(bool dontAskAgain);
    void toggleShowNotificationWidget();

    // Whether a pointer at p, relative to the top-left corner of the status item's window
    // of the given size, is on the item. The left and right edges are outside; the top edge
    // is inside and the bottom edge outside (window coordinates grow downwards).
    static bool statusItemContains(QPoint p, QSize size);

    GlimmoraDataSourceHelper* dataSourceHelper() const { return dataSourceHelperNew_.get(); }
    SearchWindow* mainWindowController() const { return mainWindowController_.get(); }
    StatusItem* menubarWrapper() const { return menubarWrapper_.get(); }
    AppWindow* preferencesWindowController() const { return preferencesWindowController_.get(); }
    AppWindow* ftueWindowController() const { return ftueWindowController_.get(); }
    shortcut::ShortcutBinder* shortcutBinder() const { return shortcutBinder_.get(); }

private:
    bool searchWindowVisible() const;
    void showSearchWindowAndActivate();
    void activate();
    void openPreferences();
    void openHelp();
    defaults::UserDefaults& defaults() const;
    autostart::RFStartAtLoginController& loginController() const;
    // Blocks given away hold the delegate through this, weakly.
    template <class F>
    std::function<void()> weakly(F f);

    Services services_;
    std::shared_ptr<AppDelegate*> self_;
    std::unique_ptr<shortcut::ShortcutBinder> shortcutBinder_;
    std::unique_ptr<GlimmoraDataSourceHelper> dataSourceHelperNew_;
    std::unique_ptr<SearchWindow> mainWindowController_;
    std::unique_ptr<StatusItem> menubarWrapper_;
    std::unique_ptr<AppWindow> preferencesWindowController_;
    std::unique_ptr<AppWindow> ftueWindowController_;
    bool launched_ = false;
};

}  // namespace glimmora
