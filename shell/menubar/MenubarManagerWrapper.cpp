/*
 * Assembles the tray machinery: the constructor makes the three hint pop-ups, gives them to a
 * notification controller, makes the tray icon and moves both into the manager, together with the
 * scheduler and the click and menu callbacks from the options. The pop-ups and the manager run on
 * the same main queue scheduler. The screen lookup goes in as a callback, so it runs at each
 * showing of a hint and follows the icon to another screen.
 */
#include "shell/menubar/MenubarManagerWrapper.h"

#include <QGuiApplication>
#include <QScreen>

#include "library/GlimmoraDataSourceHelper.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/reactive/Scheduler.h"
#include "platform/tray/QtSystemTrayIcon.h"
#include "shell/menubar/HintPopupWindow.h"

namespace glimmora {

namespace {

// The icon's centre wins over the last activation point. With neither, or with a point that lies
// on no screen, the primary screen is used; without that, both rectangles stay empty.
NotificationController::ScreenArea screenFor(const HintAnchor& anchor) {
    QPoint at;
    if (anchor.icon) {
        at = anchor.icon->center();
    } else if (anchor.lastActivation) {
        at = *anchor.lastActivation;
    }
    QScreen* screen = (anchor.icon || anchor.lastActivation) ? QGuiApplication::screenAt(at) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return {screen->geometry(), screen->availableGeometry()};
}

}  // namespace

MenubarManagerWrapper::MenubarManagerWrapper(GlimmoraDataSourceHelper& helper, Options options) {
    GlimmoraDataSource& dataSource = helper.dataSource();
    // The controller indexes this array by the HintKind's value, so the order here must match the
    // enum's.
    std::array<std::unique_ptr<HintPopup>, 3> popups{HintPopupWindow::make(HintKind::folderAdded),
                                                     HintPopupWindow::make(HintKind::controlGrab),
                                                     HintPopupWindow::make(HintKind::dragFromIcon)};
    auto notifications = std::make_unique<NotificationController>(
        std::move(popups), reactive::MainQueueScheduler::shared(), defaults::UserDefaults::standard(), &screenFor);
    MenubarManager::Environment environment;
    environment.scheduler = &reactive::MainQueueScheduler::shared();
    environment.showPopup = std::move(options.showPopup);
    environment.openMenu = std::move(options.openMenu);
    std::unique_ptr<tray::TrayIcon> tray = options.makeTray ? options.makeTray() : tray::makeTrayIcon();
    menubarManager_ = std::make_unique<MenubarManager>(std::move(tray), std::move(notifications),
                                                       MenubarManager::modelOf(dataSource), std::move(environment));
}

MenubarManagerWrapper::~MenubarManagerWrapper() = default;

}  // namespace glimmora
