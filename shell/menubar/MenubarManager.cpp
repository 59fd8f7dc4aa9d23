/*
 * Runs the tray icon: it animates when a fresh screenshot arrives, opens the pop-up or the menu on
 * clicks, lets the newest screenshot be dragged out, and watches a folder dropped on it. The
 * screenshot list feeds newestScreenshotChanged, which picks the drag candidate; mouse events go
 * to handleMouseEvent, which acts on that candidate. A drag passes through startDrag, an
 * asynchronous picture load, beginDragSession and finishDrag. Callbacks reach the manager through
 * a weak handle, so one that comes late does nothing.
 */
#include "shell/menubar/MenubarManager.h"

#include <cmath>
#include <utility>

#include <QUrl>

#include "library/PreferencesDataSource.h"
#include "platform/reporting/UsageReporter.h"
#include "platform/thumbnails/QtThumbnail.h"

namespace glimmora {

using tray::TrayMouseEvent;

// Wraps the data source in plain callbacks that hold it weakly, so the Model does not keep it
// alive. The source must already be owned by a shared_ptr, or shared_from_this fails.
MenubarManager::Model MenubarManager::modelOf(GlimmoraDataSource& dataSource) {
    Model model;
    model.screenshots = dataSource.screenshots().publisher();
    std::weak_ptr<GlimmoraDataSource> weak = dataSource.shared_from_this();
    model.loadDragPicture = [weak](const NewScreenShot& screenshot) {
        auto source = weak.lock();
        // With the source gone the load yields an empty element, which the sink in startDrag
        // skips, so no drag begins.
        if (!source) return reactive::Publisher<FileImagesDataSource::Element>::just(std::nullopt);
        return source->imagesDataSource().loadImage(screenshot, {kDragPictureSize, kDragPictureSize});
    };
    model.addAndSelectFolder = [weak](const std::string& folderPath) {
        auto source = weak.lock();
        if (!source) return false;
        const std::optional<Directory> directory = source->addDirectory(folderPath);
        if (!directory) return false;
        source->selectDirectory(directory);
        // The selection is read back instead of assumed: true is returned just when the selected
        // index lies inside the list and points at the folder that was added.
        const auto selected = source->selectedDirectoryIndex();
        return selected && *selected < source->directories().value().size() &&
               source->directories().value()[*selected] == *directory;
    };
    model.shouldPopupNotification = [weak] {
        auto source = weak.lock();
        return source && source->preferencesDataSource().shouldPopupNotification();
    };
    return model;
}

MenubarManager::MenubarManager(std::unique_ptr<tray::TrayIcon> tray,
                               std::unique_ptr<NotificationController> notifications, Model model,
                               Environment environment)
    : tray_(std::move(tray)),
      notifications_(std::move(notifications)),
      model_(std::move(model)),
      environment_(std::move(environment)),
      itemView_(*environment_.scheduler, [this] { tray_->update(); }),
      self_(std::make_shared<MenubarManager*>(this)) {
    if (!environment_.wallClock) environment_.wallClock = [] { return std::chrono::system_clock::now(); };
    // self_ is a shared cell holding a raw pointer to this manager. Callbacks keep it weakly:
    // lock() fails once the cell is gone, and the null test covers a cell that another holder
    // keeps alive past the destructor.
    std::weak_ptr<MenubarManager*> weak = self_;
    tray_->setPainter([weak](QPainter& painter, const QRectF& rect, const tray::TrayPalette& palette) {
        if (auto self = weak.lock(); self && *self) drawStatusIcon(painter, rect, (*self)->itemView_.frame(), palette);
    });
    tray_->setToolTip(QString::fromUtf8(kToolTip));
    tray_->setHandlers({
        [weak](const TrayMouseEvent& event) {
            if (auto self = weak.lock(); self && *self) (*self)->handleMouseEvent(event);
        },
        [weak](const QString& folderPath) {
            if (auto self = weak.lock(); self && *self) (*self)->dragFolder(folderPath.toStdString());
        },
    });

    // The ring sweeps itself closed, then the redraw timer stops.
    itemView_.setupMenu();
    environment_.scheduler->scheduleAfter(kOpenAnimation, [weak] {
        if (auto self = weak.lock(); self && *self) (*self)->finishOpenAnimation();
    });

    listHolder_ = model_.screenshots.sink([weak](const GlimmoraDataSource::ScreenshotList& list) {
        auto self = weak.lock();
        if (!self || !*self) return;
        MenubarManager& manager = **self;
        // An absent list counts as an empty one.
        const GlimmoraDataSource::ScreenshotList current = list ? list : std::vector<NewScreenShot>{};
        // The new list is stored before it is handled. The first delivery has no predecessor and
        // is compared with an absent list, so a screenshot already there becomes draggable, and
        // its age decides whether it is announced.
        std::optional<GlimmoraDataSource::ScreenshotList> previous = std::exchange(manager.lastList_, current);
        manager.newestScreenshotChanged(previous ? *previous : GlimmoraDataSource::ScreenshotList(), current);
    });
}

// The cell is nulled first, so a callback that runs while the subscriptions are being cancelled
// finds no manager.
MenubarManager::~MenubarManager() {
    *self_ = nullptr;
    listHolder_.cancel();
    cancellable_.cancel();
}

void MenubarManager::finishOpenAnimation() { itemView_.finishOpenAnim(); }

// Compares the front entries, taken as the newest. Deleting the newest file changes the front too:
// the next one then becomes the drag candidate, and isFresh decides whether it also counts as an
// arrival.
void MenubarManager::newestScreenshotChanged(const GlimmoraDataSource::ScreenshotList& previous,
                                             const GlimmoraDataSource::ScreenshotList& current) {
    if (!current || current->empty()) {
        screenshotToDrag_.reset();
        return;
    }
    const NewScreenShot& s = current->front();
    const bool hadPrevious = previous && !previous->empty();
    // Same path and modification date: the same screenshot.
    if (hadPrevious && previous->front() == s) return;
    screenshotToDrag_ = s;
    if (isFresh(s)) screenshotArrived();
}

// The range is half open: an age of zero is fresh, an age of exactly kFreshAge is not. It uses the
// wall clock because it is compared with a file's date, unlike the drag timing, which uses the
// scheduler's clock.
bool MenubarManager::isFresh(const NewScreenShot& screenshot) const {
    // A creation date in the future (a clock set back, a copied file) is not new.
    const auto age = environment_.wallClock() - screenshot.createDate();
    return age >= FileTime::duration::zero() && age < kFreshAge;
}

void MenubarManager::screenshotArrived() {
    // Allows the quick drag once more, for the new screenshot.
    alreadyDragged_ = false;
    itemView_.startAnim();
    // Asked at each arrival, so a changed preference applies from the next screenshot on.
    if (model_.shouldPopupNotification && model_.shouldPopupNotification()) {
        notifications_->presentAddedNotification(anchor());
    }
}

void MenubarManager::dragFolder(const std::string& folderPath) {
    const bool added = model_.addAndSelectFolder && model_.addAndSelectFolder(folderPath);
    // Announced only when the folder is now the one watched.
    if (added) announceFolderAdded();
}

void MenubarManager::announceFolderAdded() { notifications_->presentFolderAddedNotification(anchor()); }

HintAnchor MenubarManager::anchor() const { return {tray_->geometry(), tray_->lastActivationPoint()}; }

// While this yields a screenshot, a press may be the start of a quick drag, so handleMouseEvent
// delays opening the pop-up until the release.
std::optional<NewScreenShot> MenubarManager::freshScreenshotToDrag() const {
    if (!screenshotToDrag_ || alreadyDragged_ || !isFresh(*screenshotToDrag_) || !itemView_.isFilledState()) {
        return std::nullopt;
    }
    return screenshotToDrag_;
}

void MenubarManager::handleMouseEvent(const TrayMouseEvent& event) {
    const std::optional<NewScreenShot> fresh = freshScreenshotToDrag();
    switch (event.type) {
        case TrayMouseEvent::Type::leftDown:
            itemView_.setHighlighted(true);
            startMouseLocation_ = event.globalPosition;
            dragTriedThisPress_ = false;
            // With Ctrl or Alt held the press opens nothing. The position and the flag are set
            // above this return, so a drag can still follow.
            if (event.modifiers & (Qt::ControlModifier | Qt::AltModifier)) return;
            if (!fresh && environment_.showPopup) environment_.showPopup();
            return;
        case TrayMouseEvent::Type::leftUp:
            itemView_.setHighlighted(false);
            // A picture that arrives after the release starts no drag.
            cancellable_.cancel();
            // The press held the pop-up back for a fresh screenshot. Had it been dragged since,
            // alreadyDragged_ would have left fresh empty, so this release was a click.
            if (fresh && environment_.showPopup) environment_.showPopup();
            return;
        case TrayMouseEvent::Type::rightDown:
            if (environment_.openMenu) environment_.openMenu(event.globalPosition);
            return;
        case TrayMouseEvent::Type::rightUp:
            return;
        case TrayMouseEvent::Type::leftDragged:
            break;
    }
    // Move events keep coming while the button is down; one press gets one attempt.
    if (dragTriedThisPress_) return;
    // A fresh screenshot needs no minimum distance: the first move starts the drag. Later drags of
    // the same screenshot take the path with the threshold below.
    if (fresh) {
        dragTriedThisPress_ = true;
        alreadyDragged_ = true;
        startDrag(*fresh, true);
        itemView_.stopAnim();
        return;
    }
    if (!screenshotToDrag_ || !startMouseLocation_) return;
    // Straight-line distance from the press: a move by (3, 4) counts as 5. A distance equal to
    // kDragThreshold does not start a drag yet.
    const QPoint moved = event.globalPosition - *startMouseLocation_;
    if (std::hypot(moved.x(), moved.y()) <= kDragThreshold) return;
    dragTriedThisPress_ = true;
    startDrag(*screenshotToDrag_, false);
    itemView_.stopAnim();
}

void MenubarManager::startDrag(const NewScreenShot& screenshot, bool isFilled) {
    if (!tray_->supportsDrag()) return;
    if (closeWindow_) closeWindow_();
    // Taken before the picture loads, so the loading time counts towards the limit in finishDrag.
    const auto started = environment_.scheduler->now();
    reporting::Reporting::record("menubar_drag", {{"isFilled", std::string(isFilled ? "true" : "false")}});
    if (!model_.loadDragPicture) return;
    // The load may deliver more than once. The first element with content starts the drag, empty
    // ones are skipped, and the shared flag stops later ones from starting another.
    auto begun = std::make_shared<bool>(false);
    std::weak_ptr<MenubarManager*> weak = self_;
    // Kept in cancellable_ so that leftUp and the destructor can drop a load that is still under
    // way.
    cancellable_ = model_.loadDragPicture(screenshot).sink(
        [weak, begun, screenshot, started](const FileImagesDataSource::Element& element) {
            if (*begun || !element) return;
            *begun = true;
            if (auto self = weak.lock(); self && *self) (*self)->beginDragSession(*element, screenshot, started);
        });
}

void MenubarManager::beginDragSession(const FileImagesDataSource::LoadResult& result, const NewScreenShot& screenshot,
                                      dispatch::Clock::time_point started) {
    // The button may have been released while the picture was loading.
    if (!tray_->leftButtonHeld()) return;
    tray::TrayDragItem item;
    item.path = QString::fromStdString(screenshot.path());
    item.fileUrl = QUrl::fromLocalFile(item.path);
    // A result of another kind leaves the picture unset; the drag still carries the path and the
    // file URL.
    if (const auto* loaded = std::get_if<FileImagesDataSource::ImageLoadResult>(&result)) {
        item.picture = thumbnails::toQImage(loaded->image);
    }
    std::weak_ptr<MenubarManager*> weak = self_;
    tray_->startDrag(item, [weak, started](const tray::TrayDragResult& end) {
        if (auto self = weak.lock(); self && *self) (*self)->finishDrag(end, started);
    });
}

// Counts a drag as a click when no target took it, it ended within kClickBackWithin of startDrag,
// and the end point lies on the icon. If the tray cannot tell its geometry, no click is assumed.
// openWindow_ is then called, after closeWindow_ was called when the drag started.
void MenubarManager::finishDrag(const tray::TrayDragResult& result, dispatch::Clock::time_point started) {
    // The release went to the drag.
    itemView_.setHighlighted(false);
    const bool quick = environment_.scheduler->now() - started < kClickBackWithin;
    const std::optional<QRect> frame = tray_->geometry();
    // Dropped straight back on the icon: a click.
    if (result.action == Qt::IgnoreAction && quick && frame && frame->contains(result.endPoint) && openWindow_) {
        openWindow_();
    }
}

}  // namespace glimmora
