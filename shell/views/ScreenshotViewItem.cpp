/*
 * Runs one grid cell: it loads a thumbnail sized to its view, shows it, and offers mouse and menu
 * actions for the screenshot. The grid sets the size and screenshot, then calls viewWillAppear();
 * reloadImage() starts a load whose results come back through applyImageResult(). At most one load
 * handle is kept, and each new request, disappearance or reuse cancels it first. Actions end in
 * the callbacks the cell was filled with. Results and menu actions can arrive after the cell is
 * gone, so they reach it through weak pointers or connections that end with it.
 */
#include "shell/views/ScreenshotViewItem.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedLayout>

#include "platform/thumbnails/QtThumbnail.h"
#include "shell/views/GMItemView.h"
#include "shell/views/ThumbnailImageView.h"

namespace glimmora {
namespace {

// Shown smaller only, unless the image is at least as large as the size it was made for in
// one dimension: then it fills the cell.
ThumbnailImageView::Scaling scalingAgainst(const FileImagesDataSource::Size& target, double w, double h) {
    // Against a target of 200 by 150, an image of 120 by 90 is never enlarged, while one of 200 by
    // 100 matches the width and may scale up or down to fit.
    return (target.width > w && target.height > h) ? ThumbnailImageView::Scaling::proportionallyDown
                                                   : ThumbnailImageView::Scaling::proportionallyUpOrDown;
}

// An absolute path is loaded as a file and other names are looked up in the icon theme; an empty
// name gives a null icon.
QIcon serviceIcon(const sharing::SharingService& service) {
    if (service.iconName.empty()) return {};
    const QString name = QString::fromStdString(service.iconName);
    if (QFileInfo(name).isAbsolute()) return QIcon(name);
    return QIcon::fromTheme(name);
}

}  // namespace

ScreenshotViewItem::ScreenshotViewItem(QWidget* parent)
    : view_(std::make_unique<GMItemView>(parent)), screenshotImageView_(new ThumbnailImageView(view_.get())) {
    // The image view is a child of view_ and is destroyed with it, which is why the cell holds it
    // as a plain pointer.
    auto* layout = new QStackedLayout(view_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screenshotImageView_);
    view_->installEventFilter(this);
}

ScreenshotViewItem::~ScreenshotViewItem() { cancelImageLoad(); }

void ScreenshotViewItem::reloadImage() {
    if (!screenShot) return;
    const QSizeF bounds = view_->size();
    // Recorded even if no data source is set, so viewWillLayout() then waits for another size
    // before it tries again.
    lastSize_ = bounds;
    cancelImageLoad();
    if (fileImagesDataSource == nullptr) return;
    const FileImagesDataSource::Size requested{bounds.width(), bounds.height()};
    // The result may come after the cell is destroyed; the pointer is null by then and the result
    // is dropped.
    QPointer<ScreenshotViewItem> weakCell(this);
    imageLoadCancellable_ = fileImagesDataSource->loadImage(*screenShot, requested)
                                .sink([weakCell, requested](const FileImagesDataSource::Element& value) {
                                    if (weakCell) weakCell->applyImageResult(value, requested);
                                });
}

void ScreenshotViewItem::applyImageResult(const FileImagesDataSource::Element& value,
                                          FileImagesDataSource::Size requestedSize) {
    const FileImagesDataSource::ImageLoadResult* result = loadedImage(value);
    if (result == nullptr) return;  // nothing yet, or a failure: keep what is shown
    const double w = result->image.pointWidth();
    const double h = result->image.pointHeight();
    // Small images are not enlarged by default. A high-quality result is judged against the size
    // this request asked for, a cached one against the size stored with it, since it may have been
    // made for another cell size.
    ThumbnailImageView::Scaling scaling = ThumbnailImageView::Scaling::proportionallyDown;
    if (std::holds_alternative<FileImagesDataSource::HighQuality>(result->type)) {
        scaling = scalingAgainst(requestedSize, w, h);
    } else if (const auto* cached = std::get_if<FileImagesDataSource::Cached>(&result->type)) {
        scaling = scalingAgainst(cached->size, w, h);
    }
    screenshotImageView_->setImage(thumbnails::toQImage(result->image));
    screenshotImageView_->setScaling(scaling);
}

void ScreenshotViewItem::viewWillAppear() {
    // The handle stays set after a result arrives, until cancelImageLoad() resets it. Since
    // viewWillDisappear() does that, a recycled cell always requests here.
    if (!hasRunningImageLoad()) reloadImage();
}

void ScreenshotViewItem::viewWillLayout() {
    // A cell that only moved keeps its image and its request.
    if (lastSize_ && *lastSize_ == QSizeF(view_->size())) return;
    reloadImage();
}

void ScreenshotViewItem::viewWillDisappear() {
    cancelImageLoad();
    screenshotImageView_->clearImage();
}

// The file image source and the last size are kept. The old size does no harm to the next item,
// because viewWillAppear() does not look at it.
void ScreenshotViewItem::prepareForReuse() {
    screenShot.reset();
    shareServiceDataSource = nullptr;
    cancelImageLoad();
    screenshotImageView_->clearImage();
    showInFinder = nullptr;
    onOpen = nullptr;
    onCopy = nullptr;
    onShare = nullptr;
}

void ScreenshotViewItem::setSelected(bool selected) {
    selected_ = selected;
    view_->setBackgroundSelected(selected);
}

std::unique_ptr<QMenu> ScreenshotViewItem::makeContextMenu() {
    if (!screenShot) return nullptr;
    auto menu = std::make_unique<QMenu>();
    // Passing this as the context ends the connection when the cell is destroyed, so a menu that
    // outlives it does nothing.
    connect(menu->addAction(QStringLiteral("Open")), &QAction::triggered, this, [this] { openScreenshot(); });
    connect(menu->addAction(QStringLiteral("Show In Folder")), &QAction::triggered, this, [this] { openInFinder(); });
    connect(menu->addAction(QStringLiteral("Copy")), &QAction::triggered, this, [this] { copyScreenshot(); });
    QMenu* submenu = menu->addMenu(QStringLiteral("Share"));
    if (shareServiceDataSource != nullptr) {
        QPointer<ScreenshotViewItem> weakCell(this);
        QPointer<QMenu> weakSubmenu(submenu);
        // The answer may come after the menu has closed or the cell has gone, so both are held
        // weakly. The menu is returned without waiting for it.
        shareServiceDataSource->sharingServices(*screenShot,
                                                [weakCell, weakSubmenu](const sharing::SharingServices& services) {
                                                    if (weakSubmenu) makeShareMenuItems(services, weakCell, weakSubmenu);
                                                });
    }
    return menu;
}

void ScreenshotViewItem::showContextMenu(const QPoint& globalPosition) {
    std::unique_ptr<QMenu> menu = makeContextMenu();
    // Blocks until the menu closes and then destroys it; services that arrive later find no
    // submenu and are ignored.
    if (menu) menu->exec(globalPosition);
}

void ScreenshotViewItem::makeShareMenuItems(const sharing::SharingServices& services,
                                            QPointer<ScreenshotViewItem> cell, QMenu* submenu) {
    if (!cell) return;
    for (const sharing::SharingService& service : services) {
        QAction* action = submenu->addAction(serviceIcon(service), QString::fromStdString(service.title));
        // The service is copied into the handler, because the list is only borrowed for this call
        // and the click comes later.
        connect(action, &QAction::triggered, cell.data(), [cell, service] {
            if (cell) cell->shareItem(service);
        });
    }
}

void ScreenshotViewItem::doubleClick() { openScreenshot(); }

void ScreenshotViewItem::openInFinder() {
    if (showInFinder) showInFinder();
}

void ScreenshotViewItem::openScreenshot() {
    if (onOpen) onOpen();
}

void ScreenshotViewItem::copyScreenshot() {
    if (onCopy) onCopy();
}

void ScreenshotViewItem::shareItem(const sharing::SharingService& service) {
    // A cell recycled while its menu is open has no screenshot any more, so the click does
    // nothing.
    if (screenShot && onShare) onShare(service);
}

bool ScreenshotViewItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_.get()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // Ctrl+click extends the grid's selection here, so only the right button opens
            // the menu.
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                showContextMenu(mouse->globalPosition().toPoint());
                // Consumed, so the press goes no further than this filter.
                return true;
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                doubleClick();
                return true;
            }
            break;
        case QEvent::ContextMenu:
            // Menu-key and keyboard requests; mouse presses were handled above.
            if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Mouse) {
                showContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
            // A request caused by the mouse is swallowed, or the right press that already opened
            // the menu could lead to a second one.
            return true;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

// Can be called with nothing running, as viewWillDisappear() followed by prepareForReuse() does.
void ScreenshotViewItem::cancelImageLoad() {
    if (imageLoadCancellable_) imageLoadCancellable_->cancel();
    imageLoadCancellable_.reset();
}

}  // namespace glimmora
