#pragma once
#include <functional>
#include <optional>
#include <string>

#include <QRectF>
#include <QWidget>

#include "library/WindowStyle.h"
#include "shell/views/MainWindowViewContent.h"

class QMimeData;

namespace glimmora {

class ResultsGridView;
class SearchHeaderView;
class SingleMessageView;

// The search window's content: the search header over the results grid, the empty-state
// message in the grid's place, and a drop target for a folder.
class MainWindowView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDropBorderWidth = 10;

    explicit MainWindowView(QWidget* parent = nullptr);
    ~MainWindowView() override;

    // Called with the local path of a folder dropped on the window. Absent does nothing.
    std::function<void(const std::string& folderPath)> addFolder;

    // The style the layout follows; "expanded" at first. Set it, then call applyStyle.
    WindowStyle style = WindowStyle::expanded;
    // "expanded": the header above the grid; "minimal": the grid alone.
    void applyStyle();

    // Placeholder, progress bar and empty-state message.
    void applyContent(const MainWindowViewContent& content);

    ResultsGridView* collectionView() const { return collectionView_; }
    SearchHeaderView* headerView() const { return headerView_; }
    SingleMessageView* messageView() const { return messageView_; }

    // The item index of the hovered cell in view; absent when none is hovered.
    std::optional<std::size_t> selectedVisibleItemIndex() const;
    // Where the hovered cell's image lies, in this view's coordinates; absent when no cell
    // with an image is hovered.
    std::optional<QRectF> selectedItemImageRect() const;

    // The local path of the first folder among the dropped URLs; absent when there is none
    // (files and remote URLs do not count).
    static std::optional<std::string> draggedFolderPath(const QMimeData* mime);

    // Whether the grid shows the drop highlight.
    bool isDropHighlighted() const { return dropHighlighted_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setDropHighlighted(bool highlighted);

    SearchHeaderView* headerView_;
    SingleMessageView* messageView_;
    ResultsGridView* collectionView_;
    bool dropHighlighted_ = false;
};

}  // namespace glimmora
