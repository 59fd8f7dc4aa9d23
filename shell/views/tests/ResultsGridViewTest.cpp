/*
 * Tests the results grid with a fake thumbnail generator, whose record of requests and
 * cancellations shows which cells the grid created, reused or dropped. The fixture builds the
 * generator, the image source on top of it and the grid, and replaces the pointer lookup with a
 * plain variable so hover can be steered. Tests first fix the viewport's size, then set the layout
 * factors and items, because the expected cell rectangles follow from those three. Later tests
 * cover selection, hover, the content view's lookups and dragging.
 */
#include "shell/views/ResultsGridView.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QMouseEvent>
#include <QScrollBar>

#include "library/FileImagesDataSource.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/thumbnails/FakeThumbnailGenerator.h"
#include "shell/views/GMItemView.h"
#include "shell/views/MainWindowView.h"
#include "shell/views/ScreenshotViewItem.h"
#include "shell/views/ThumbnailImageView.h"
#include "shell/views/tests/ViewsTestSupport.h"

namespace glimmora {
namespace {

using thumbnails::FakeThumbnailGenerator;

// A grid whose viewport is exactly width x height, fed from a fake thumbnail generator.
class GridFixture : public ::testing::Test {
protected:
    // The order matters: the image source needs the generator, and the cells made by the grid are
    // given a plain pointer to the image source.
    void SetUp() override {
        testsupport::testApplication<QApplication>();
        generator = std::make_shared<FakeThumbnailGenerator>();
        images = std::make_unique<FileImagesDataSource>(generator, [] { return 1.0; });
        grid = std::make_unique<ResultsGridView>();
        grid->pointerLocation = [this] { return pointer; };
        // Fills a cell for one screenshot. The open callback copies the screenshot, so it reports
        // the right path even after the list it came from has gone.
        grid->makeItem = [this](ScreenshotViewItem& cell, const NewScreenShot& shot, std::size_t) {
            cell.screenShot = shot;
            cell.fileImagesDataSource = images.get();
            cell.onOpen = [this, shot] { opened.push_back(shot.path()); };
        };
    }
    // The grid goes first because its callbacks use other members of the fixture. Left to the
    // destructor, it would outlive opened, which is declared after it.
    void TearDown() override { grid.reset(); }

    // Makes the viewport, not the widget, the requested size, so that cell sizes divide evenly:
    // 300 pixels in three columns are 100 each.
    void showWithViewport(int width, int height) {
        grid->show();
        // The hint is a first guess at the width the bar takes; the loop below corrects it.
        const int bar = grid->verticalScrollBar()->sizeHint().width();
        grid->resize(width + bar, height);
        // The always-on scroll bar takes its width beside the viewport.
        for (int extra = 0; grid->viewport()->width() != width && extra < 4; ++extra) {
            grid->resize(grid->width() + (width - grid->viewport()->width()), height);
        }
        ASSERT_EQ(grid->viewport()->width(), width);
        ASSERT_EQ(grid->viewport()->height(), height);
    }

    // The paths of the generator requests made since `from` that are still running.
    std::vector<std::string> runningRequests() const {
        // Kept in the order the requests were made, which lets the tests compare the result
        // directly with a stretch of the list.
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < generator->requestCount(); ++i) {
            if (!generator->isCancelled(i)) paths.push_back(generator->request(i).path);
        }
        return paths;
    }
    // The range leaves out its end: from 3 to 9 gives the paths of items 3 to 8.
    static std::vector<std::string> pathsOf(const std::vector<NewScreenShot>& shots, std::size_t from,
                                            std::size_t to) {
        std::vector<std::string> paths;
        for (std::size_t i = from; i < to; ++i) paths.push_back(shots[i].path());
        return paths;
    }

    dispatch::ManualMainLoop mainLoop;
    std::shared_ptr<FakeThumbnailGenerator> generator;
    std::unique_ptr<FileImagesDataSource> images;
    std::unique_ptr<ResultsGridView> grid;
    // Far outside any window, so no cell is hovered until a test moves it.
    QPoint pointer{-10000, -10000};
    std::vector<std::string> opened;
};

TEST_F(GridFixture, KeepsTheVerticalScrollBarOn) {
    EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// Cells are the viewport's width divided by the columns wide, and that width divided by the row
// factor high: 300 / 2 = 150 and 300 / 1.5 = 200. Item 4 then sits in the third row, at y = 400.
// An undefined or zero factor falls back to square cells, and zero columns count as one.
TEST_F(GridFixture, LayoutFactorsGiveTheCellGeometry) {
    struct Case {
        int columns;
        double rowFactor;
        QRect first;
        QRect fifth;  // item index 4
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {3, 3.0, {0, 0, 100, 100}, {100, 100, 100, 100}},
        {2, 300.0 / 200.0, {0, 0, 150, 200}, {0, 400, 150, 200}},
        {4, 4.0, {0, 0, 75, 75}, {0, 75, 75, 75}},
        {1, 300.0 / 200.0, {0, 0, 300, 200}, {0, 800, 300, 200}},
        {5, nan, {0, 0, 60, 60}, {240, 0, 60, 60}},  // undefined row factor: square cells
        {0, 0.0, {0, 0, 300, 300}, {0, 1200, 300, 300}},
    };
    showWithViewport(300, 200);
    // Set once for all cases, so each change of factors has to lay out the existing items again.
    grid->setItems(testsupport::screenshots(10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        grid->setLayoutFactors(c.columns, c.rowFactor);
        EXPECT_EQ(grid->cellRect(0), c.first);
        EXPECT_EQ(grid->cellRect(4), c.fifth);
        if (ScreenshotViewItem* cell = grid->itemAt(0)) {
            EXPECT_EQ(cell->view()->geometry(), c.first);
        }
    }
}

TEST_F(GridFixture, OnlyCellsInViewExistAndFollowTheListOrder) {
    const auto shots = testsupport::screenshots(10);
    showWithViewport(300, 200);
    grid->setLayoutFactors(3, 3.0);
    grid->setItems(shots);
    std::vector<std::string> shown;
    for (ScreenshotViewItem* cell : grid->visibleItems()) shown.push_back(cell->screenShot->path());
    EXPECT_EQ(shown, pathsOf(shots, 0, 6));  // two rows of three fit
    EXPECT_EQ(grid->itemAt(6), nullptr);
    // Ten items in rows of three make four rows of 100 pixels. Less the 200 in view, that leaves
    // 200 to scroll.
    EXPECT_EQ(grid->verticalScrollBar()->maximum(), 4 * 100 - 200);
}

TEST_F(GridFixture, ThumbnailsFollowCellsOnAndOffScreen) {
    const auto shots = testsupport::screenshots(10);
    showWithViewport(300, 200);
    grid->setLayoutFactors(3, 3.0);
    grid->setItems(shots);
    // Appearing: one request per cell in view, at the cell's size.
    ASSERT_EQ(generator->requestCount(), 6u);
    EXPECT_EQ(runningRequests(), pathsOf(shots, 0, 6));
    EXPECT_EQ(generator->request(0).width, 100);
    EXPECT_EQ(generator->request(0).height, 100);

    // One row down: the first row disappears (cancelled); its cells are reused for the row
    // that scrolls in, which asks for its own screenshots.
    ScreenshotViewItem* firstCell = grid->itemAt(0);
    // Items 3 to 8 are now in view. Items 3 to 5 keep their requests and 6 to 8 add three, which
    // makes nine in total.
    grid->verticalScrollBar()->setValue(100);
    EXPECT_EQ(grid->itemAt(0), nullptr);
    EXPECT_EQ(runningRequests(), pathsOf(shots, 3, 9));
    ASSERT_EQ(generator->requestCount(), 9u);
    // Which of the three new items gets the old cell is left open, so any of them will do.
    bool reused = false;
    for (std::size_t i = 6; i < 9; ++i) reused = reused || grid->itemAt(i) == firstCell;
    EXPECT_TRUE(reused);
    EXPECT_EQ(grid->itemAt(6)->screenShot->path(), shots[6].path());
    // Geometry is relative to the viewport: the third row starts at 200 in the content, less the
    // 100 scrolled.
    EXPECT_EQ(grid->itemAt(6)->view()->geometry(), QRect(0, 100, 100, 100));

    // A relayout at a new size asks again at that size and drops the old requests.
    grid->setLayoutFactors(2, 2.0);
    // Two columns in 300 pixels make cells 150 wide, so a live request for 100 would be a leftover
    // from the old layout.
    for (std::size_t i = 0; i < generator->requestCount(); ++i) {
        if (!generator->isCancelled(i)) {
            EXPECT_EQ(generator->request(i).width, 150) << i;
        }
    }

    // The same items again: nothing is asked anew.
    const std::size_t before = generator->requestCount();
    grid->setItems(shots);
    EXPECT_EQ(generator->requestCount(), before);

    // No items: every request is cancelled.
    grid->setItems({});
    EXPECT_TRUE(runningRequests().empty());
    EXPECT_TRUE(grid->visibleItems().empty());
}

// Cells are matched by screenshot, not by position. Putting a new one in front shifts the old
// first item to index 1, where it must keep its cell and its thumbnail request.
TEST_F(GridFixture, ANewListMovesKeptCellsAndRefillsTheRest) {
    auto shots = testsupport::screenshots(4);
    showWithViewport(300, 200);
    grid->setLayoutFactors(3, 3.0);
    grid->setItems(shots);
    ScreenshotViewItem* cellOfFirst = grid->itemAt(0);
    const std::size_t before = generator->requestCount();

    // The last of five is a screenshot that the list of four does not have.
    const auto extra = testsupport::screenshots(5).back();
    shots.insert(shots.begin(), extra);
    grid->setItems(shots);
    EXPECT_EQ(grid->itemAt(1), cellOfFirst);  // same screenshot, same cell, moved along
    EXPECT_EQ(grid->itemAt(0)->screenShot->path(), extra.path());
    EXPECT_EQ(generator->requestCount(), before + 1);  // only the new one is asked for
}

// The selection follows the screenshots, not their positions. Items 1, 3 and 4 are selected; in
// the new list the first two are at 2 and 4, and the third is gone. Index 1, selected before, now
// holds a different screenshot and must not be.
TEST_F(GridFixture, ANewListKeepsTheSelectionOfItemsStillPresent) {
    auto shots = testsupport::screenshots(6);
    showWithViewport(300, 200);
    grid->setLayoutFactors(3, 3.0);
    grid->setItems(shots);
    grid->selectItem(1, false);
    grid->selectItem(3, true);
    grid->selectItem(4, true);

    // A new screenshot comes first and item 4 goes away.
    const auto extra = testsupport::screenshots(7).back();
    std::vector<NewScreenShot> next = {extra, shots[0], shots[1], shots[2], shots[3], shots[5]};
    grid->setItems(next);
    EXPECT_EQ(grid->selectedIndexes(), (std::set<std::size_t>{2, 4})) << "the same screenshots, moved along";
    ASSERT_NE(grid->itemAt(2), nullptr);
    EXPECT_TRUE(grid->itemAt(2)->isSelected()) << "and shown as selected";
    ASSERT_NE(grid->itemAt(1), nullptr);
    EXPECT_FALSE(grid->itemAt(1)->isSelected());

    grid->setItems({});
    EXPECT_TRUE(grid->selectedIndexes().empty());
}

// Having been laid out is remembered rather than read from the current visibility, so hiding does
// not undo it.
TEST_F(GridFixture, AGridIsLaidOutOnceItHasBeenShown) {
    EXPECT_FALSE(grid->hasBeenLaidOut()) << "never shown: its size is Qt's default, not its own";
    showWithViewport(300, 200);
    EXPECT_TRUE(grid->hasBeenLaidOut());
    grid->hide();
    EXPECT_TRUE(grid->hasBeenLaidOut()) << "hidden again, it keeps the size it had";
}

TEST_F(GridFixture, HoverFollowsTheCellUnderAStillPointerWhileScrolling) {
    showWithViewport(300, 200);
    grid->setLayoutFactors(3, 3.0);
    grid->setItems(testsupport::screenshots(12));
    // The grid takes the pointer in global coordinates. The point (50, 50) of the viewport lies in
    // the first cell.
    pointer = grid->viewport()->mapToGlobal(QPoint(50, 50));
    // No mouse event is sent; the relayout makes the grid look up the pointer again.
    grid->relayout();
    ASSERT_TRUE(grid->itemAt(0)->view()->inTracking());

    // The point (50, 50) now lies 150 pixels down the content, in the second row, so the hover
    // must move from item 0 to item 3.
    grid->verticalScrollBar()->setValue(100);
    EXPECT_TRUE(grid->itemAt(3)->view()->inTracking());
    int highlighted = 0;
    for (ScreenshotViewItem* cell : grid->visibleItems()) highlighted += cell->view()->inTracking() ? 1 : 0;
    // The cell that lost the pointer must give up its highlight too, even if it was reused for
    // another item.
    EXPECT_EQ(highlighted, 1);

    pointer = QPoint(-10000, -10000);
    grid->relayout();
    EXPECT_FALSE(grid->itemAt(3)->view()->inTracking());
}

TEST_F(GridFixture, DoubleClickOpensAndClickSelects) {
    const auto shots = testsupport::screenshots(3);
    showWithViewport(300, 200);
    grid->setLayoutFactors(3, 3.0);
    grid->setItems(shots);
    // Called on the cell directly, so this covers the way from the cell to its open callback and
    // not the delivery of mouse events.
    grid->itemAt(1)->doubleClick();
    EXPECT_EQ(opened, (std::vector<std::string>{shots[1].path()}));

    // With false the item replaces the selection; with true, below, it is added to it, giving {1,
    // 2}.
    grid->selectItem(1, false);
    EXPECT_TRUE(grid->itemAt(1)->isSelected());
    EXPECT_TRUE(grid->itemAt(1)->view()->backgroundSelected());
    grid->selectItem(2, true);
    EXPECT_EQ(grid->selectedIndexes(), (std::set<std::size_t>{1, 2}));
    grid->deselectAll();
    EXPECT_FALSE(grid->itemAt(1)->isSelected());
    EXPECT_TRUE(grid->selectedIndexes().empty());
}

// The content view's lookups of the hovered cell.
TEST_F(GridFixture, HoveredCellGivesItsIndexAndImageFrame) {
    MainWindowView view;
    view.style = WindowStyle::minimal;
    view.applyStyle();
    ResultsGridView* g = view.collectionView();
    g->pointerLocation = [this] { return pointer; };
    // The view has its own grid, whose cells are filled the same way and share the fixture's image
    // source.
    g->makeItem = grid->makeItem;
    view.show();
    view.resize(400, 300);
    g->setLayoutFactors(4, 4.0);
    g->setItems(testsupport::screenshots(4));
    // With no cell hovered, both lookups must be absent rather than fall back to a first item.
    EXPECT_EQ(view.selectedVisibleItemIndex(), std::nullopt);
    EXPECT_EQ(view.selectedItemImageRect(), std::nullopt);

    ScreenshotViewItem* cell = g->itemAt(2);
    ASSERT_NE(cell, nullptr);
    cell->applyImageResult(FileImagesDataSource::LoadResult{FileImagesDataSource::ImageLoadResult{
                               testsupport::thumbnail(200, 100), FileImagesDataSource::HighQuality{}}},
                           {100, 100});
    // Stands in for the pointer entering the cell, which is what makes it the one the lookups
    // find.
    cell->view()->mouseEntered();
    EXPECT_EQ(view.selectedVisibleItemIndex(), 2u);
    // The image is twice as wide as it is high and the cell is square, so it fills the width and
    // half the height, with a quarter of the side free above it. A side of 96 gives 96x48,
    // starting 24 down. The expected rectangle is in the content view's coordinates.
    const double side = cell->view()->width();
    const QPointF origin = cell->view()->mapTo(&view, QPointF(0, side / 4));
    EXPECT_EQ(view.selectedItemImageRect(), QRectF(origin, QSizeF(side, side / 2)));
}

}  // namespace
}  // namespace glimmora

namespace glimmora {
namespace {

// A drag must carry the whole selection when it starts on a selected cell, and just the pressed
// cell otherwise. Each call of the callback is recorded, so an extra or missing drag shows up as
// well.
TEST_F(GridFixture, DraggingACellHandsOverTheSelection) {
    showWithViewport(300, 200);
    grid->setLayoutFactors(3, 3.0);
    grid->setItems(testsupport::screenshots(6));
    std::vector<std::vector<std::size_t>> drags;
    grid->dragItems = [&](const std::vector<std::size_t>& indexes) { drags.push_back(indexes); };

    // Follows Qt's convention for mouse events: button is the one that caused the event, so none
    // for a move, and buttons are those held down afterwards, so none after the release.
    const auto send = [](QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons, modifiers);
        QApplication::sendEvent(target, &event);
    };
    QWidget* first = grid->itemAt(0)->view();
    // This is index 4, the middle cell of the second row.
    QWidget* fourth = grid->itemAt(4)->view();
    // Ctrl+click adds to the selection; pressing a selected cell and moving drags both.
    send(first, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(first, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    send(fourth, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    send(fourth, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    EXPECT_EQ(grid->selectedIndexes(), (std::set<std::size_t>{0, 4}));
    // Pressed without Ctrl. The press alone must not reduce the selection to this cell, or the
    // drag would carry 4 without 0.
    send(fourth, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(fourth, QEvent::MouseMove, {10, 40}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(drags, (std::vector<std::vector<std::size_t>>{{0, 4}}));

    // Pressing an unselected cell and moving drags that one alone.
    send(grid->itemAt(2)->view(), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(grid->itemAt(2)->view(), QEvent::MouseMove, {40, 10}, Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(drags.size(), 2u);
    EXPECT_EQ(drags[1], (std::vector<std::size_t>{2}));

    // A click without moving on one of several selected cells selects it alone.
    grid->selectItem(5, true);
    send(fourth, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(fourth, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(grid->selectedIndexes(), (std::set<std::size_t>{4}));
    // Pressing and releasing at the same point must not count as a drag, so the number stays at
    // two.
    EXPECT_EQ(drags.size(), 2u);
}

}  // namespace
}  // namespace glimmora
