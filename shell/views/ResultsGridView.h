#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QScrollArea>

#include "library/NewScreenShot.h"
#include "library/SharedScreenshots.h"

namespace glimmora {

class ScreenshotViewItem;

// The results grid: a scroll area that shows its items in rows of cells and creates cells
// only for the rows in view. Cells that scroll out are recycled for the items that scroll
// in, so a cell appears (thumbnail requested), lays out (requested again at a new size),
// disappears (request cancelled) and is reused (emptied, then filled by makeItem) exactly
// as it goes on and off screen. Main thread only.
class ResultsGridView final : public QScrollArea {
    Q_OBJECT
public:
    explicit ResultsGridView(QWidget* parent = nullptr);
    ~ResultsGridView() override;

    // Fills a cell that is about to show items()[index]: screenshot, data sources and
    // callbacks. It runs after the cell has its geometry, before it appears.
    std::function<void(ScreenshotViewItem& cell, const NewScreenShot& screenshot, std::size_t index)> makeItem;

    // The user started dragging cells out: the selected items when the pressed cell is
    // selected, else the pressed one alone (selected first). The receiver runs the drag.
    std::function<void(const std::vector<std::size_t>& indexes)> dragItems;

    // Where the pointer is, in global coordinates; QCursor::pos() when absent.
    std::function<QPoint()> pointerLocation;

    // Replaces the items (kept in this order). Cells of items still shown stay in place;
    // items still present stay selected, wherever they move.
    void setItems(SharedScreenshots items);
    const std::vector<NewScreenShot>& items() const { return items_.items(); }

    // columns cells to a row, each width / columns wide and width / rowFactor high. A
    // row factor that is not a positive number gives square cells.
    void setLayoutFactors(int columns, double rowFactor);
    int columns() const { return columns_; }
    double rowFactor() const { return rowFactor_; }

    // The size of one cell at the current width, and where item index lies in the scrolled
    // content (viewport coordinates at scroll position 0).
    QSize cellSize() const;
    QRect cellRect(std::size_t index) const;

    // The cell showing item index, or null when that item is not in view.
    ScreenshotViewItem* itemAt(std::size_t index) const;
    // The cells in view, in item order.
    std::vector<ScreenshotViewItem*> visibleItems() const;
    // The item index a cell in view shows.
    std::optional<std::size_t> indexOf(const ScreenshotViewItem* cell) const;

    // Selection (shown as the cells' background).
    const std::set<std::size_t>& selectedIndexes() const { return selection_; }
    void selectItem(std::size_t index, bool extend);
    void deselectAll();

    // Whether the grid has been on screen and so has a size of its own (a widget never shown
    // reports a default size that means nothing).
    bool hasBeenLaidOut() const { return laidOut_; }

    // Places the cells for the current size and scroll position now (otherwise done on
    // resize, scroll and show), then brings the hover highlight in line with the pointer.
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        std::unique_ptr<ScreenshotViewItem> cell;
        std::optional<std::size_t> index;  // the item shown; absent while the cell is pooled
    };

    int rowHeight() const;
    int rowCount() const;
    void updateScrollRange();
    void layoutCells();
    void syncHover();
    Slot& takeFreeSlot();

    SharedScreenshots items_;  // shared with the pipeline that delivered it
    std::vector<Slot> slots_;
    std::set<std::size_t> selection_;
    // A left press on a cell that may turn into a drag.
    std::optional<std::size_t> pressedIndex_;
    QPoint pressPosition_;
    int columns_ = 1;
    double rowFactor_ = 1.0;
    bool laidOut_ = false;
};

}  // namespace glimmora
