#pragma once
// The tray machinery as the application delegate owns it: makes the tray icon (our own
// XEmbed client where an X11 system tray runs, the desktop's StatusNotifierItem host
// otherwise), the hint pop-ups and the manager. Main thread only.
#include <functional>
#include <memory>
#include <optional>

#include <QRect>

#include "shell/app/AppWindow.h"
#include "shell/menubar/MenubarManager.h"

namespace glimmora {

class GlimmoraDataSourceHelper;

class MenubarManagerWrapper final : public StatusItem {
public:
    struct Options {
        // The click on the icon: the delegate's showPopup.
        std::function<void()> showPopup;
        // The settings menu at a global position.
        std::function<void(QPoint)> openMenu;
        // Empty: the tray the desktop offers.
        std::function<std::unique_ptr<tray::TrayIcon>()> makeTray;
    };

    MenubarManagerWrapper(GlimmoraDataSourceHelper& helper, Options options);
    ~MenubarManagerWrapper() override;

    void setOpenWindow(std::function<void()> block) override { menubarManager_->setOpenWindow(std::move(block)); }
    void setCloseWindow(std::function<void()> block) override { menubarManager_->setCloseWindow(std::move(block)); }
    void remove() override { menubarManager_->remove(); }

    // The icon's rectangle on screen; none when the tray does not tell.
    std::optional<QRect> frame() const { return menubarManager_->statusWindowFrame(); }
    MenubarManager& menubarManager() { return *menubarManager_; }

private:
    std::unique_ptr<MenubarManager> menubarManager_;
};

}  // namespace glimmora
