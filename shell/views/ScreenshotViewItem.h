#pragma once
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QSizeF>

#include "library/FileImagesDataSource.h"
#include "library/NewScreenShot.h"
#include "library/ShareServiceDataSource.h"
#include "platform/reactive/Cancellable.h"
#include "platform/sharing/SharingService.h"

class QMenu;
class QPoint;

namespace glimmora {

class GMItemView;
class ThumbnailImageView;

// One cell of the results grid: the thumbnail of one screenshot, loaded at the cell's size,
// with a context menu ("Open", "Show In Folder", "Copy", "Share"). The grid owns the cell
// and drives its lifecycle (appear, layout, disappear, reuse); the controller fills it.
// Main thread only.
class ScreenshotViewItem final : public QObject {
    Q_OBJECT
public:
    // view is created with parent as its parent widget.
    explicit ScreenshotViewItem(QWidget* parent = nullptr);
    ~ScreenshotViewItem() override;

    // Set by the controller; run by "Show In Folder", "Open" (and a double click), "Copy"
    // and a "Share" submenu item. Absent ones do nothing.
    std::function<void()> showInFinder;
    std::function<void()> onOpen;
    std::function<void()> onCopy;
    std::function<void(const sharing::SharingService&)> onShare;

    std::optional<NewScreenShot> screenShot;
    // Not owned; they outlive the cells (the model owns them).
    ShareServiceDataSource* shareServiceDataSource = nullptr;
    FileImagesDataSource* fileImagesDataSource = nullptr;

    // The cell's size at the last thumbnail request.
    const std::optional<QSizeF>& lastSize() const { return lastSize_; }

    GMItemView* view() const { return view_.get(); }
    ThumbnailImageView* screenshotImageView() const { return screenshotImageView_; }
    bool hasRunningImageLoad() const { return imageLoadCancellable_.has_value(); }

    // Requests the thumbnail at the cell's current size, replacing a running request.
    void reloadImage();
    // Shows a delivered thumbnail; absent values and failures keep what is shown.
    void applyImageResult(const FileImagesDataSource::Element& value, FileImagesDataSource::Size requestedSize);

    // Lifecycle, called by the grid.
    void viewWillAppear();     // requests a thumbnail when none is running
    void viewWillLayout();     // requests again when the size changed
    void viewWillDisappear();  // cancels the request and clears the image
    void prepareForReuse();    // forgets the screenshot, its sharing source and callbacks

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    // The context menu for the current screenshot; null without one. The "Share" submenu
    // fills in when the services are known, possibly while the menu is open.
    std::unique_ptr<QMenu> makeContextMenu();
    void showContextMenu(const QPoint& globalPosition);
    static void makeShareMenuItems(const sharing::SharingServices& services, QPointer<ScreenshotViewItem> cell,
                                   QMenu* submenu);

    void doubleClick();
    void openInFinder();
    void openScreenshot();
    void copyScreenshot();
    void shareItem(const sharing::SharingService& service);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancelImageLoad();

    std::optional<QSizeF> lastSize_;
    bool selected_ = false;
    std::unique_ptr<GMItemView> view_;
    ThumbnailImageView* screenshotImageView_;
    std::optional<reactive::Cancellable> imageLoadCancellable_;
};

}  // namespace glimmora
