#pragma once
// Runs the tray icon: turns its clicks into the search window's toggle, watches the
// model's list for a newly arrived screenshot and animates the icon for it, lets the user
// drag the newest screenshot straight off the icon, adds and selects folders dropped on
// it, opens the settings menu on a right click and shows the hint pop-ups. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPoint>
#include <QRect>

#include "library/FileImagesDataSource.h"
#include "library/GlimmoraDataSource.h"
#include "library/NewScreenShot.h"
#include "platform/reactive/Cancellable.h"
#include "platform/reactive/Publisher.h"
#include "platform/reactive/Scheduler.h"
#include "platform/tray/TrayIcon.h"
#include "shell/menubar/NotificationController.h"
#include "shell/menubar/StatusItemView.h"

namespace glimmora {

class MenubarManager {
public:
    // What the manager needs of the model.
    struct Model {
        reactive::Publisher<GlimmoraDataSource::ScreenshotList> screenshots =
            reactive::Publisher<GlimmoraDataSource::ScreenshotList>::never();
        // The picture a drag off the icon shows, 300 by 300 points.
        std::function<reactive::Publisher<FileImagesDataSource::Element>(const NewScreenShot&)> loadDragPicture;
        // Adds the folder and selects it; true when it was really added (or found) and selected.
        std::function<bool(const std::string& folderPath)> addAndSelectFolder;
        std::function<bool()> shouldPopupNotification;
    };
    struct Environment {
        // Delayed steps, the redraw timer and the monotonic clock; outlives the manager.
        reactive::Scheduler* scheduler = nullptr;
        // The wall clock that files' creation dates are on.
        std::function<FileTime()> wallClock;
        // The click on the icon (the application delegate's showPopup).
        std::function<void()> showPopup;
        // The settings menu at a global position.
        std::function<void(QPoint)> openMenu;
    };

    static constexpr double kDragThreshold = 5;
    static constexpr std::chrono::seconds kFreshAge{60};
    static constexpr std::chrono::milliseconds kOpenAnimation{900};
    static constexpr std::chrono::seconds kClickBackWithin{2};
    static constexpr double kDragPictureSize = 300;

    // The model's parts as the manager takes them.
    static Model modelOf(GlimmoraDataSource& dataSource);

    MenubarManager(std::unique_ptr<tray::TrayIcon> tray, std::unique_ptr<NotificationController> notifications,
                   Model model, Environment environment);
    ~MenubarManager();
    MenubarManager(const MenubarManager&) = delete;
    MenubarManager& operator=(const MenubarManager&) = delete;

    void setOpenWindow(std::function<void()> block) { openWindow_ = std::move(block); }
    void setCloseWindow(std::function<void()> block) { closeWindow_ = std::move(block); }
    void setOpenMenu(std::function<void(QPoint)> block) { environment_.openMenu = std::move(block); }
    void setShowPopup(std::function<void()> block) { environment_.showPopup = std::move(block); }

    // The icon's rectangle on screen; none when the tray does not tell.
    std::optional<QRect> statusWindowFrame() const { return tray_->geometry(); }
    void remove() { tray_->remove(); }

    // What the tray reports.
    void handleMouseEvent(const tray::TrayMouseEvent& event);
    void dragFolder(const std::string& folderPath);

    // The list watch: previous is none for the first list.
    void newestScreenshotChanged(const GlimmoraDataSource::ScreenshotList& previous,
                                 const GlimmoraDataSource::ScreenshotList& current);

    const std::optional<NewScreenShot>& screenshotToDrag() const { return screenshotToDrag_; }
    // The screenshot that a press and move on the icon drags at once: the newest, not yet
    // dragged, at most a minute old, while the dot shows.
    std::optional<NewScreenShot> freshScreenshotToDrag() const;
    bool alreadyDragged() const { return alreadyDragged_; }
    StatusItemView& itemView() { return itemView_; }
    tray::TrayIcon& tray() { return *tray_; }
    NotificationController& notificationController() { return *notifications_; }

    static constexpr const char* kToolTip = "Right click to open the menu.";

private:
    void screenshotArrived();
    void announceFolderAdded();
    HintAnchor anchor() const;
    bool isFresh(const NewScreenShot& screenshot) const;
    void startDrag(const NewScreenShot& screenshot, bool isFilled);
    void beginDragSession(const FileImagesDataSource::LoadResult& result, const NewScreenShot& screenshot,
                          dispatch::Clock::time_point started);
    void finishDrag(const tray::TrayDragResult& result, dispatch::Clock::time_point started);
    void finishOpenAnimation();

    std::unique_ptr<tray::TrayIcon> tray_;
    std::unique_ptr<NotificationController> notifications_;
    Model model_;
    Environment environment_;
    StatusItemView itemView_;
    std::function<void()> openWindow_;
    std::function<void()> closeWindow_;
    bool alreadyDragged_ = false;
    std::optional<NewScreenShot> screenshotToDrag_;
    std::optional<QPoint> startMouseLocation_;
    // One drag attempt per press of the button.
    bool dragTriedThisPress_ = false;
    // The pending drag picture request; cancelled by the release of the button.
    reactive::Cancellable cancellable_;
    std::optional<GlimmoraDataSource::ScreenshotList> lastList_;
    reactive::Cancellable listHolder_;
    std::shared_ptr<MenubarManager*> self_;
};

}  // namespace glimmora
