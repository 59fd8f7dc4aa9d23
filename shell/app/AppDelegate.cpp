/*
 * Starts the application's parts in a fixed order and then routes user actions between them: the
 * tray icon, the shortcut, the menu callbacks and the walkthrough all end in showing or hiding one
 * search window. The services passed in replace the defaults or supply windows, and a part without
 * a factory stays null, which is why the handlers test their pointers. Callbacks handed to those
 * parts hold the delegate weakly. The data source helper comes before the windows, whose factories
 * take a reference to it.
 */
#include "shell/app/AppDelegate.h"

#include <QCursor>
#include <QMessageBox>

#include "library/GlimmoraDataSourceHelper.h"
#include "platform/autostart/RFStartAtLoginController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/reporting/UsageReporter.h"
#include "platform/shortcut/ShortcutBinder.h"
#include "platform/shortcut/ShortcutDefaults.h"
#include "platform/shortcut/X11ShortcutBinder.h"

namespace glimmora {

// self_ is a shared cell holding this object's address; callbacks keep weak references to the
// cell, never the bare pointer.
AppDelegate::AppDelegate(Services services)
    : services_(std::move(services)), self_(std::make_shared<AppDelegate*>(this)) {}

// Emptied before the members are destroyed, so a callback fired by a window during teardown finds
// null and not a half-destroyed delegate.
AppDelegate::~AppDelegate() { *self_ = nullptr; }

// Wraps f so that it runs only while the delegate lives. Both checks matter: the cell may be gone,
// or still there but emptied by the destructor.
template <class F>
std::function<void()> AppDelegate::weakly(F f) {
    return [weak = std::weak_ptr<AppDelegate*>(self_), f = std::move(f)] {
        if (auto self = weak.lock(); self && *self) f(**self);
    };
}

defaults::UserDefaults& AppDelegate::defaults() const {
    return services_.defaults ? *services_.defaults : *defaults::UserDefaults::standard();
}

autostart::RFStartAtLoginController& AppDelegate::loginController() const {
    return services_.startAtLogin ? *services_.startAtLogin : autostart::RFStartAtLoginController::sharedInstance();
}

void AppDelegate::applicationDidFinishLaunching() {
    if (launched_) return;
    launched_ = true;
    // Held as a shared pointer because the shortcut binder and the data source collaborators are
    // given the store too.
    std::shared_ptr<defaults::UserDefaults> store =
        services_.defaults ? services_.defaults : defaults::UserDefaults::standard();

    // 1-2. Uncaught exceptions must end the process so that the crash handler sees them.
    store->registerDefaults({{kCrashOnExceptionsKey, defaults::Value::boolean(true)}});
    if (services_.startReporting) {
        services_.startReporting();
    } else {
        reporting::Reporting::start();
    }

    // 3-4. A shortcut the user recorded stays in force; the binder follows later changes.
    shortcut::registerDefaultShortcut(*store);
    std::function<void()> toggle = weakly([](AppDelegate& d) { d.toggleMainWindowFromShortcut(); });
    const std::string key(shortcut::kWindowShortcutKey);
    if (services_.makeShortcutBinder) {
        shortcutBinder_ = services_.makeShortcutBinder(store, key, toggle);
    } else {
        shortcutBinder_ = std::make_unique<shortcut::X11ShortcutBinder>(store, key, toggle);
    }

    // 5.
    if (loginController().hasStartAtLogin()) store->setBool(kDontShowStartAtLoginPromptKey, true);

    // 6-7.
    if (services_.makeDataSourceHelper) {
        dataSourceHelperNew_ = services_.makeDataSourceHelper();
    } else {
        GlimmoraDataSource::Collaborators collaborators;
        collaborators.defaults = store;
        dataSourceHelperNew_ = std::make_unique<GlimmoraDataSourceHelper>(std::move(collaborators));
    }
    if (services_.makeSearchWindow) mainWindowController_ = services_.makeSearchWindow(*dataSourceHelperNew_);

    // 8-12.
    if (mainWindowController_) {
        mainWindowController_->setDidTapPreferences(weakly([](AppDelegate& d) { d.openPreferences(); }));
    }
    if (services_.makeStatusItem) menubarWrapper_ = services_.makeStatusItem(*dataSourceHelperNew_);
    if (mainWindowController_) {
        mainWindowController_->setOpenHelpBlock(weakly([](AppDelegate& d) { d.openHelp(); }));
    }
    if (menubarWrapper_) {
        // Both callbacks look at the visibility first, so an open request for an open window, or a
        // close request for a hidden one, does nothing.
        menubarWrapper_->setOpenWindow(weakly([](AppDelegate& d) {
            if (!d.searchWindowVisible()) d.showSearchWindowAndActivate();
        }));
        menubarWrapper_->setCloseWindow(weakly([](AppDelegate& d) {
            if (d.searchWindowVisible()) d.mainWindowController_->hideWindow();
        }));
    }

    // 13-14. The model's start activated the application, and the dock policy hands that
    // activation to the first window that comes up, so the search window shown here has the
    // keyboard without activating again; the walkthrough of a first launch comes instead of it.
    if (services_.showWalkthroughIfNecessary) {
        // A non-null result means the walkthrough is up and the search window waits;
        // ftueDidFinish() shows it later.
        ftueWindowController_ = services_.showWalkthroughIfNecessary(
            *dataSourceHelperNew_, weakly([](AppDelegate& d) { d.ftueDidFinish(); }));
    }
    if (!ftueWindowController_ && mainWindowController_) mainWindowController_->showWindow();

    // Settings that had to be set aside are told once, so a forgotten folder list is not
    // taken for a first start.
    if (auto notice = dataSourceHelperNew_->sharedDataSource()->takeSettingsNotice()) {
        if (services_.showNotice) {
            services_.showNotice(*notice);
        } else {
            // Has no parent or owner, so it deletes itself on close; show() returns at once and
            // startup is not held up.
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Glimmora"), QString::fromStdString(*notice));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            // Above the search window, which stays above everything else.
            box->setWindowFlag(Qt::WindowStaysOnTopHint);
            box->show();
            box->raise();
        }
    }
}

bool AppDelegate::applicationShouldHandleReopen() {
    if (mainWindowController_) mainWindowController_->showWindow();
    activate();
    return true;
}

void AppDelegate::applicationWillTerminate() {
    if (menubarWrapper_) menubarWrapper_->remove();
}

// Takes p relative to the icon's top left corner. In a 22 by 22 icon x runs from 1 to 21 and y
// from 0 to 21, so (0, 5) is outside and (5, 0) inside.
bool AppDelegate::statusItemContains(QPoint p, QSize size) {
    return p.x() > 0 && p.x() < size.width() && p.y() >= 0 && p.y() < size.height();
}

// The order of the checks decides what a click means: close a visible window, count as the close
// if the window has just hidden itself, and only then open. Testing the recent hide later would
// reopen the window the user meant to close.
void AppDelegate::showPopup() {
    if (searchWindowVisible()) {
        mainWindowController_->hideWindow();
        reporting::Reporting::record("status_bar_click_close");
        return;
    }
    // The press on the tray icon took the activation first, and that hid the window: the
    // click meant to close it.
    if (mainWindowController_ && mainWindowController_->hidByDeactivationWithin(kStatusItemClickAfterHide)) {
        reporting::Reporting::record("status_bar_click_close");
        return;
    }
    const std::optional<QRect> frame =
        services_.statusItemWindowFrame ? services_.statusItemWindowFrame() : std::optional<QRect>();
    // A tray that tells no geometry (a StatusNotifierItem host) only reports real clicks.
    if (frame) {
        const QPoint pointer = services_.pointerLocation ? services_.pointerLocation() : QCursor::pos();
        // Moves the pointer into the icon's coordinates: a pointer at (1010, 5) with the frame at
        // (1000, 0) becomes (10, 5).
        if (!statusItemContains(pointer - frame->topLeft(), frame->size())) return;
    }
    reporting::Reporting::record("status_bar_click_open");
    showSearchWindowAndActivate();
}

// The window may have been opened by tray or shortcut during the walkthrough; it is then left as
// it is.
void AppDelegate::ftueDidFinish() {
    if (!searchWindowVisible()) showSearchWindowAndActivate();
}

// Without a search window nothing happens and no usage event is recorded.
void AppDelegate::toggleMainWindowFromShortcut() {
    if (!mainWindowController_) return;
    if (mainWindowController_->isVisible()) {
        mainWindowController_->hideWindow();
        reporting::Reporting::record("keyboard_shortcut_close");
    } else {
        showSearchWindowAndActivate();
        reporting::Reporting::record("keyboard_shortcut_open");
    }
}

// Removes the stored settings only; parts already running are not told from here.
void AppDelegate::clearAllData() { defaults().removePersistentDomain(); }

// Turning the login start on also answers the prompt, so the flag is stored with it.
void AppDelegate::startAtLogin() {
    loginController().enableStartAtLogin();
    defaults().setBool(kDontShowStartAtLoginPromptKey, true);
}

// Without dontAskAgain nothing is stored, which leaves the prompt free to appear again.
void AppDelegate::dontStartAtLogin(bool dontAskAgain) {
    if (dontAskAgain) defaults().setBool(kDontShowStartAtLoginPromptKey, true);
}

void AppDelegate::toggleShowNotificationWidget() {}

bool AppDelegate::searchWindowVisible() const { return mainWindowController_ && mainWindowController_->isVisible(); }

void AppDelegate::showSearchWindowAndActivate() {
    if (mainWindowController_) mainWindowController_->showWindow();
    activate();
}

void AppDelegate::activate() {
    if (services_.activateApplication) services_.activateApplication();
}

void AppDelegate::openPreferences() {
    // A visible preferences window is only brought forward, never rebuilt.
    if (!preferencesWindowController_ || !preferencesWindowController_->isVisible()) {
        if (!services_.makePreferencesWindow) return;
        // A hidden window is replaced by a fresh one, not shown again with its old state.
        preferencesWindowController_ = services_.makePreferencesWindow(*dataSourceHelperNew_);
    }
    if (!preferencesWindowController_) return;
    preferencesWindowController_->showWindow();
    activate();
}

// Shares its pointer with the first-launch walkthrough: one still visible is brought forward, a
// hidden one is replaced. The replacement is made without the ftueDidFinish() callback.
void AppDelegate::openHelp() {
    if (!ftueWindowController_ || !ftueWindowController_->isVisible()) {
        if (!services_.makeWalkthrough) return;
        ftueWindowController_ = services_.makeWalkthrough(*dataSourceHelperNew_);
    }
    if (!ftueWindowController_) return;
    ftueWindowController_->showWindow();
    activate();
}

}  // namespace glimmora
