#pragma once
// The three hint pop-ups next to the tray icon: "folder added", "drag the new screenshot
// from the icon" and "Ctrl and a drag grabs the latest screenshot". One shows at a time,
// for five seconds. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include <QRect>

#include "platform/reactive/Scheduler.h"
#include "shell/menubar/HintPlacement.h"
#include "shell/menubar/HintPopup.h"

namespace glimmora {

namespace defaults {
class UserDefaults;
}

class NotificationController {
public:
    static constexpr const char* kCountKey = "notificationCountNew";
    static constexpr std::chrono::seconds kShowDuration{5};
    // The order-out waits for the fade plus this.
    static constexpr std::chrono::milliseconds kOrderOutSlack{100};

    // The screen (full and available geometry) that holds a point.
    struct ScreenArea {
        QRect geometry;
        QRect available;
    };
    using ScreenAt = std::function<ScreenArea(const HintAnchor&)>;

    // popups in HintKind order. The scheduler and defaults outlive the controller.
    NotificationController(std::array<std::unique_ptr<HintPopup>, 3> popups, reactive::Scheduler& scheduler,
                           std::shared_ptr<defaults::UserDefaults> defaults, ScreenAt screenAt);
    ~NotificationController();
    NotificationController(const NotificationController&) = delete;
    NotificationController& operator=(const NotificationController&) = delete;

    // A new screenshot was announced: the first announcement shows the drag-from-icon
    // hint, the third the control-grab hint, the others none. Announcements while a hint
    // shows are neither shown nor counted.
    void presentAddedNotification(const HintAnchor& anchor);
    // A folder was added and selected.
    void presentFolderAddedNotification(const HintAnchor& anchor);

    bool showingPopup() const { return showingPopup_; }
    HintPopup& popup(HintKind kind) const { return *popups_[static_cast<std::size_t>(kind)]; }

private:
    void popupWindow(HintKind kind, const HintAnchor& anchor);

    std::array<std::unique_ptr<HintPopup>, 3> popups_;
    // Changes with every showing of each window: a delayed order-out of an earlier showing
    // leaves a later one alone.
    std::array<std::uint64_t, 3> showToken_{};
    reactive::Scheduler& scheduler_;
    std::shared_ptr<defaults::UserDefaults> defaults_;
    ScreenAt screenAt_;
    bool showingPopup_ = false;
    std::shared_ptr<NotificationController*> self_;
};

}  // namespace glimmora
