/*
 * Decides which hint an event deserves and takes its window through fade-in, a timed stay,
 * fade-out and order-out. Both present methods drop their event while a hint is up, then share one
 * routine that shows the window and schedules the two later steps. Those steps reach the
 * controller through a weak pointer and compare a per-window token before they touch anything.
 */
#include "shell/menubar/NotificationController.h"

#include <utility>

#include "platform/defaults/UserDefaults.h"

namespace glimmora {

NotificationController::NotificationController(std::array<std::unique_ptr<HintPopup>, 3> popups,
                                               reactive::Scheduler& scheduler,
                                               std::shared_ptr<defaults::UserDefaults> defaults, ScreenAt screenAt)
    : popups_(std::move(popups)),
      scheduler_(scheduler),
      defaults_(std::move(defaults)),
      screenAt_(std::move(screenAt)),
      self_(std::make_shared<NotificationController*>(this)) {}

// A step that has already locked the pointer finds null here; one that wakes later fails to lock.
NotificationController::~NotificationController() { *self_ = nullptr; }

void NotificationController::presentAddedNotification(const HintAnchor& anchor) {
    if (showingPopup_) return;
    // The tests below use the count from before the increment: 0 is the first announcement, 2 the
    // third. It is kept in the defaults.
    const long long count = defaults_->integerForKey(kCountKey);
    defaults_->setInteger(kCountKey, count + 1);
    if (count == 0) popupWindow(HintKind::dragFromIcon, anchor);
    if (count == 2) popupWindow(HintKind::controlGrab, anchor);
}

void NotificationController::presentFolderAddedNotification(const HintAnchor& anchor) {
    if (showingPopup_) return;
    popupWindow(HintKind::folderAdded, anchor);
}

void NotificationController::popupWindow(HintKind kind, const HintAnchor& anchor) {
    const auto index = static_cast<std::size_t>(kind);
    HintPopup& window = *popups_[index];
    showingPopup_ = true;
    // A folder hint shown with token 1 and shown again during its fade gets token 2; the first
    // showing's order-out still holds 1 and returns, so the new window stays up.
    const std::uint64_t token = ++showToken_[index];
    const ScreenArea area = screenAt_ ? screenAt_(anchor) : ScreenArea{};
    window.fadeIn(hintTopLeft(window.size(), anchor, area.geometry, area.available));
    scheduler_.scheduleAfter(kShowDuration, [weak = std::weak_ptr<NotificationController*>(self_), index, token] {
        auto self = weak.lock();
        if (!self || !*self) return;
        NotificationController& c = **self;
        if (c.showToken_[index] != token) return;
        HintPopup& popup = *c.popups_[index];
        popup.fadeOut();
        // Cleared as the fade starts, not at the order-out, so another hint may appear while this
        // one is still fading.
        c.showingPopup_ = false;
        c.scheduler_.scheduleAfter(popup.fadeDuration() + kOrderOutSlack, [weak, index, token] {
            auto again = weak.lock();
            if (!again || !*again) return;
            if ((*again)->showToken_[index] != token) return;
            (*again)->popups_[index]->orderOut();
        });
    });
}

}  // namespace glimmora
