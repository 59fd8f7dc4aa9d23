/*
 * Lays out a scrolling grid from a small pool of cells, each slot pairing a cell with the item
 * index it shows or with none while it is free. Changes of items, factors, size or visibility go
 * through relayout(), which sets the scroll range, places the cells and then corrects the hover;
 * scrolling needs only the last two steps. Indexes in the slots and in the selection refer to the
 * current items, so setItems() translates both before it swaps the list. Mouse events of the
 * viewport and the cells pass through one event filter, which turns them into selection changes
 * and drags.
 */
#include "shell/views/ResultsGridView.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>

#include "shell/views/GMItemView.h"
#include "shell/views/ScreenshotViewItem.h"

namespace glimmora {

ResultsGridView::ResultsGridView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Clicking a cell leaves the keyboard with the search field.
    setFocusPolicy(Qt::NoFocus);
    // With the bar permanently there, the viewport's width, and so the cell size, does not depend
    // on whether the rows overflow.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No content widget is set: the cells are direct children of the viewport, and this class does
    // the scroll range and the positions itself.
    setWidgetResizable(false);
    // The window's background shows through the grid.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    viewport()->installEventFilter(this);
}

ResultsGridView::~ResultsGridView() {
    // The cells go before the viewport that parents their views.
    slots_.clear();
}

void ResultsGridView::setItems(SharedScreenshots items) {
    // Only the few screenshots that cells show or that are selected need finding in the
    // new list: one pass looks them up in a table of their own, and stops once all are
    // found. (A table of the whole list cost more than the rest of an update of a large
    // folder together.)
    std::unordered_map<NewScreenShot, std::optional<std::size_t>> shown;
    // The table is keyed by screenshot, so two cells showing equal screenshots share one entry.
    // Old indexes must be resolved here, while items_ is still the old list.
    for (const Slot& slot : slots_) {
        if (slot.index) shown.emplace(items_[*slot.index], std::nullopt);
    }
    for (const std::size_t old : selection_) shown.emplace(items_[old], std::nullopt);
    std::size_t missing = shown.size();
    for (std::size_t i = 0; i < items.size() && missing > 0; ++i) {
        const auto found = shown.find(items[i]);
        if (found != shown.end() && !found->second) {
            found->second = i;  // its first place, as before
            --missing;
        }
    }
    // A cell that shows a screenshot still in the list moves with it; the others are
    // recycled by the next layout pass.
    std::set<std::size_t> taken;
    for (Slot& slot : slots_) {
        if (!slot.index) continue;
        const std::optional<std::size_t> found = shown.at(items_[*slot.index]);
        // With equal screenshots, two cells can be sent to the same new index. The first one keeps
        // it; the insert fails for the second, which is released, so that no index is shown twice.
        if (found && taken.insert(*found).second) {
            slot.index = *found;
        } else {
            slot.index = std::nullopt;
            // Release order: drop the highlight, cancel the load and clear the image, hide, then
            // forget the screenshot and callbacks. layoutCells() does the same for cells that
            // leave the view.
            slot.cell->view()->notify();
            slot.cell->viewWillDisappear();
            slot.cell->view()->hide();
            slot.cell->prepareForReuse();
        }
    }
    std::set<std::size_t> selection;
    for (const std::size_t old : selection_) {
        if (const std::optional<std::size_t> found = shown.at(items_[old])) selection.insert(*found);
    }
    items_ = std::move(items);
    selection_ = std::move(selection);
    // A free slot has no index, so its cell is marked unselected. This runs after the swap because
    // slots and selection now both hold new indexes.
    for (Slot& slot : slots_) slot.cell->setSelected(slot.index && selection_.contains(*slot.index));
    // Kept cells may have moved out of view or to another place; this pass releases or moves them.
    // It does not run makeItem for them again, only for cells that it fills.
    relayout();
}

void ResultsGridView::setLayoutFactors(int columns, double rowFactor) {
    columns_ = std::max(1, columns);
    rowFactor_ = (std::isfinite(rowFactor) && rowFactor > 0) ? rowFactor : static_cast<double>(columns_);
    relayout();
}

int ResultsGridView::rowHeight() const {
    const double width = viewport()->width();
    // The minimum of 1 matters because layoutCells() divides by this height, and a viewport of
    // width 0 would give 0. A width of 1000 with a row factor of 5 gives 200.
    return std::max(1, static_cast<int>(std::lround(width / rowFactor_)));
}

int ResultsGridView::rowCount() const {
    const std::size_t c = static_cast<std::size_t>(columns_);
    // Rounds up so that a partly filled last row counts: 10 items in 4 columns give (10 + 3) / 4 =
    // 3 rows.
    return static_cast<int>((items_.size() + c - 1) / c);
}

QSize ResultsGridView::cellSize() const {
    const int width = viewport()->width();
    return {static_cast<int>(std::lround(static_cast<double>(width) / columns_)), rowHeight()};
}

QRect ResultsGridView::cellRect(std::size_t index) const {
    const int column = static_cast<int>(index % static_cast<std::size_t>(columns_));
    const int row = static_cast<int>(index / static_cast<std::size_t>(columns_));
    const double width = viewport()->width();
    // Rounded edges of neighbouring cells meet exactly, so the row fills the width.
    const int left = static_cast<int>(std::lround(column * width / columns_));
    // Each edge is rounded from the full width instead of adding up rounded widths. Three columns
    // in 100 pixels have edges at 0, 33, 67 and 100, so the cells are 33, 34 and 33 wide, while
    // cellSize() reports 33 for all.
    const int right = static_cast<int>(std::lround((column + 1) * width / columns_));
    const int height = rowHeight();
    return {left, row * height, right - left, height};
}

ScreenshotViewItem* ResultsGridView::itemAt(std::size_t index) const {
    for (const Slot& slot : slots_) {
        // An absent index never equals a number, so free cells cannot match.
        if (slot.index == index) return slot.cell.get();
    }
    return nullptr;
}

std::vector<ScreenshotViewItem*> ResultsGridView::visibleItems() const {
    std::vector<std::pair<std::size_t, ScreenshotViewItem*>> shown;
    for (const Slot& slot : slots_) {
        if (slot.index) shown.emplace_back(*slot.index, slot.cell.get());
    }
    // Slots stay in the order they were created, which stops matching item order once cells are
    // recycled.
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ScreenshotViewItem*> cells;
    cells.reserve(shown.size());
    for (const auto& entry : shown) cells.push_back(entry.second);
    return cells;
}

std::optional<std::size_t> ResultsGridView::indexOf(const ScreenshotViewItem* cell) const {
    for (const Slot& slot : slots_) {
        if (slot.cell.get() == cell) return slot.index;
    }
    return std::nullopt;
}

// Without extend the item becomes the whole selection; with it the item is toggled and the others
// stay. An index past the end changes nothing.
void ResultsGridView::selectItem(std::size_t index, bool extend) {
    if (index >= items_.size()) return;
    if (!extend) {
        selection_.clear();
        selection_.insert(index);
    } else if (!selection_.erase(index)) {
        selection_.insert(index);
    }
    for (Slot& slot : slots_) slot.cell->setSelected(slot.index && selection_.contains(*slot.index));
}

void ResultsGridView::deselectAll() {
    selection_.clear();
    for (Slot& slot : slots_) slot.cell->setSelected(false);
}

void ResultsGridView::relayout() {
    // The range comes first because narrowing it can move the scroll value, from which
    // layoutCells() works out the rows in view. Such a move also enters scrollContentsBy(), so the
    // cells may already be placed when the next call runs.
    updateScrollRange();
    layoutCells();
    syncHover();
}

void ResultsGridView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

void ResultsGridView::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    // The distances are not used: positions are computed afresh from the scroll bar's value.
    layoutCells();
    syncHover();
}

void ResultsGridView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    laidOut_ = true;
    relayout();
}

// Watches the viewport and each cell's view. A press selects and remembers the cell, a move far
// enough starts a drag, and a release ends the press. Only the move that starts a drag is
// consumed; the rest goes on to the cell's own filter.
bool ResultsGridView::eventFilter(QObject* watched, QEvent* event) {
    const auto indexOfView = [this](QObject* view) -> std::optional<std::size_t> {
        for (const Slot& slot : slots_) {
            if (slot.cell->view() == view) return slot.index;
        }
        return std::nullopt;
    };
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            if (watched == viewport()) {
                // Presses on cells arrive here too, passed up by the cell; only a press on
                // empty space clears the selection.
                if (viewport()->childAt(mouse->position().toPoint()) == nullptr) {
                    pressedIndex_.reset();
                    deselectAll();
                }
            } else if (const std::optional<std::size_t> index = indexOfView(watched)) {
                const bool extend = (mouse->modifiers() & Qt::ControlModifier) != 0;
                // A press on a selected cell keeps the selection, so several can be dragged.
                if (extend || !selection_.contains(*index)) selectItem(*index, extend);
                // Remembered even if a Ctrl press has just deselected the cell, so a drag can
                // still start from it. The position is global, to be compared with later global
                // positions.
                pressedIndex_ = index;
                pressPosition_ = mouse->globalPosition().toPoint();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!pressedIndex_ || !(mouse->buttons() & Qt::LeftButton)) break;
            // The distance is the sum of both axes: with a start distance of 10, a move of 6
            // across and 4 down starts the drag, and 5 and 4 does not.
            if ((mouse->globalPosition().toPoint() - pressPosition_).manhattanLength() <
                QApplication::startDragDistance()) {
                break;
            }
            const std::size_t pressed = *pressedIndex_;
            // Cleared before dragItems runs, so further move events, even ones handled during the
            // drag, cannot start another.
            pressedIndex_.reset();
            // Happens after a Ctrl press that took the cell out of the selection: the drag then
            // selects and carries that cell alone.
            if (!selection_.contains(pressed)) selectItem(pressed, false);
            const std::vector<std::size_t> dragged(selection_.begin(), selection_.end());
            if (dragItems) dragItems(dragged);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            // A click (no drag) on one of several selected cells selects it alone.
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Ctrl is left out because its press has already toggled the cell. The narrowing waits
            // for the release since the press could not yet tell a click from a drag.
            if (pressedIndex_ && mouse->button() == Qt::LeftButton && !(mouse->modifiers() & Qt::ControlModifier) &&
                selection_.size() > 1) {
                selectItem(*pressedIndex_, false);
            }
            pressedIndex_.reset();
            break;
        }
        default:
            break;
    }
    return QScrollArea::eventFilter(watched, event);
}

void ResultsGridView::updateScrollRange() {
    const int contentHeight = rowCount() * rowHeight();
    const int visible = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    // Three rows of 200 in a viewport 450 high give a range of 0 to 150; content that fits gives 0
    // to 0.
    bar->setRange(0, std::max(0, contentHeight - visible));
    bar->setPageStep(std::max(1, visible));
    bar->setSingleStep(std::max(1, rowHeight() / 4));
}

void ResultsGridView::layoutCells() {
    const int offset = verticalScrollBar()->value();
    const int visibleHeight = viewport()->height();
    const int height = rowHeight();
    const std::size_t c = static_cast<std::size_t>(columns_);
    std::size_t first = 0;
    std::size_t last = 0;  // one past the last index in view
    if (viewport()->width() > 0 && visibleHeight > 0 && !items_.empty()) {
        const auto firstRow = static_cast<std::size_t>(std::max(0, offset) / height);
        // The -1 makes this the row of the last visible pixel. With rows of 200 and a height of
        // 450, offset 150 ends at 599 / 200 = row 2, where 600 would add a row that is out of
        // view. Offset 250 shows rows 1 to 3, which in 4 columns are indexes 4 up to 16, cut to
        // the item count.
        const auto lastRow = static_cast<std::size_t>((std::max(0, offset) + visibleHeight - 1) / height);
        first = std::min(items_.size(), firstRow * c);
        last = std::min(items_.size(), (lastRow + 1) * c);
    }

    // Cells out of view are released first, so that the last loop can reuse them before making new
    // ones.
    for (Slot& slot : slots_) {
        if (slot.index && (*slot.index < first || *slot.index >= last)) {
            slot.index = std::nullopt;
            slot.cell->view()->notify();
            slot.cell->viewWillDisappear();
            slot.cell->view()->hide();
            slot.cell->prepareForReuse();
        }
    }

    std::vector<bool> shown(last - first, false);
    for (Slot& slot : slots_) {
        if (!slot.index) continue;
        // After the loop above, each index left lies between first and last, so the subtraction
        // cannot wrap or leave the vector.
        shown[*slot.index - first] = true;
        const QRect rect = cellRect(*slot.index).translated(0, -offset);
        // True for a plain scroll too; viewWillLayout() compares sizes itself and makes no new
        // request when only the position changed.
        if (slot.cell->view()->geometry() != rect) {
            slot.cell->view()->setGeometry(rect);
            slot.cell->viewWillLayout();
        }
    }

    for (std::size_t index = first; index < last; ++index) {
        if (shown[index - first]) continue;
        // This reference is taken anew for each index, because adding a slot can move the vector's
        // storage.
        Slot& slot = takeFreeSlot();
        // Setting the index marks the slot as taken; the next takeFreeSlot() would otherwise
        // return it again.
        slot.index = index;
        ScreenshotViewItem& cell = *slot.cell;
        // The geometry must be set before viewWillAppear(), which requests the thumbnail at the
        // view's size.
        cell.view()->setGeometry(cellRect(index).translated(0, -offset));
        cell.screenShot = items_[index];
        if (makeItem) makeItem(cell, items_[index], index);
        cell.setSelected(selection_.contains(index));
        cell.view()->show();
        cell.viewWillAppear();
    }
}

// Cells can move under a pointer that stands still, when no mouse event would tell them. Each cell
// in use is therefore given the pointer's position, or told that it left if the pointer is outside
// or the grid is hidden.
void ResultsGridView::syncHover() {
    const QPoint pointer = pointerLocation ? pointerLocation() : QCursor::pos();
    const bool insideGrid = isVisible() && viewport()->rect().contains(viewport()->mapFromGlobal(pointer));
    for (Slot& slot : slots_) {
        if (!slot.index) continue;
        GMItemView* view = slot.cell->view();
        if (insideGrid) {
            view->updateTracking(pointer);
        } else if (view->inTracking()) {
            view->mouseExited(pointer);
        }
    }
}

// Returns a free slot, or adds one when all are in use. Slots are not removed before the
// destructor, so the pool stays at the largest number needed at once.
ResultsGridView::Slot& ResultsGridView::takeFreeSlot() {
    for (Slot& slot : slots_) {
        if (!slot.index) return slot;
    }
    auto cell = std::make_unique<ScreenshotViewItem>(viewport());
    cell->view()->hide();
    // Installed after the cell's own filter, so Qt calls the grid's first: a press selects before
    // the cell reacts to it.
    cell->view()->installEventFilter(this);
    slots_.push_back(Slot{std::move(cell), std::nullopt});
    return slots_.back();
}

}  // namespace glimmora
