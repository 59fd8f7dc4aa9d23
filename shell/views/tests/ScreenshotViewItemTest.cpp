/*
 * Exercises the hover highlight that cells share and the life of one screenshot cell, from
 * thumbnail request through context menu to reuse. The hover tests feed pointer events to two
 * neighbouring cells by direct calls; the cells learn of each other through the process-wide
 * OverlayViewManager. The cell tests put a fake generator behind the image source: a test sets the
 * screenshot and the source, starts a load, answers the recorded request by hand and drains the
 * main loop before it checks the cell. Share services take a similar route through a recording
 * provider, whose answer fills the submenu later.
 */
#include "shell/views/ScreenshotViewItem.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <mutex>

#include "library/ShareServiceDataSource.h"
#include "platform/sharing/SharingServicesProvider.h"
#include <QMenu>

#include "platform/dispatch/MainQueue.h"
#include "platform/thumbnails/FakeThumbnailGenerator.h"
#include "shell/views/GMItemView.h"
#include "shell/views/OverlayViewManager.h"
#include "shell/views/ThumbnailImageView.h"
#include "shell/views/tests/ViewsTestSupport.h"

namespace glimmora {
namespace {

using DS = FileImagesDataSource;
using Scaling = ThumbnailImageView::Scaling;
using thumbnails::FakeThumbnailGenerator;
using thumbnails::RepresentationType;

// Two cells share one parent without overlapping: a covers x 0 to 99 and b covers x 100 to 199, so
// a point inside one is outside the other.
class HoverTest : public ::testing::Test {
protected:
    // The widget members are constructed before SetUp runs, so the application has to exist by
    // then; including ViewsTestSupport.h installs it during static initialization.
    void SetUp() override {
        testsupport::testApplication<QApplication>();
        a.setGeometry(0, 0, 100, 100);
        b.setGeometry(100, 0, 100, 100);
        parent.resize(200, 100);
        parent.show();
    }
    // The parent is 200 x 100, so (500, 500) in its coordinates misses both cells wherever the
    // window is placed.
    QPoint outside() const { return parent.mapToGlobal(QPoint(500, 500)); }

    // Declared before the cells so that it is destroyed after them. The cells then detach
    // themselves first; a parent going first would try to delete children that are not on the
    // heap.
    QWidget parent;
    GMItemView a{&parent};
    GMItemView b{&parent};
};

TEST_F(HoverTest, EnteringBDropsAAtOnce) {
    a.mouseEntered();
    EXPECT_TRUE(a.inTracking());
    // The target is compared because the colour itself may still be fading towards it.
    EXPECT_EQ(a.overlayTarget(), GMItemView::hoverTint());

    b.mouseEntered();
    EXPECT_TRUE(b.inTracking());
    EXPECT_FALSE(a.inTracking());
    EXPECT_EQ(a.overlayColor(), GMItemView::clearTint());  // no fade: gone now
    EXPECT_EQ(b.overlayTarget(), GMItemView::hoverTint());
}

TEST_F(HoverTest, ExitCountsOnlyWhenThePointerIsOutside) {
    a.mouseEntered();
    // (50, 50) is the middle of the cell: an exit reported while the pointer is still inside must
    // not end the highlight.
    a.mouseExited(a.mapToGlobal(QPoint(50, 50)));
    EXPECT_TRUE(a.inTracking());
    a.mouseExited(outside());
    EXPECT_FALSE(a.inTracking());
    EXPECT_EQ(a.overlayTarget(), GMItemView::clearTint());  // fading out
}

TEST_F(HoverTest, EnteringTwiceAndStrayNotificationsChangeNothing) {
    a.mouseEntered();
    // A second enter must keep the state; handling it as a toggle would switch the highlight off
    // here.
    a.mouseEntered();
    EXPECT_TRUE(a.inTracking());
    b.notify();  // b was never highlighted
    EXPECT_FALSE(b.inTracking());
    EXPECT_TRUE(a.inTracking());
}

TEST_F(HoverTest, TrackingFollowsWhereThePointerIs) {
    a.updateTracking(a.mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(a.inTracking());
    // (10, 10) in b is (110, 10) in the parent, which is past a's right edge. Only b is asked to
    // update, so a loses its highlight through the manager's notification.
    b.updateTracking(b.mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(b.inTracking());
    EXPECT_FALSE(a.inTracking());
    b.updateTracking(outside());
    EXPECT_FALSE(b.inTracking());
}

TEST_F(HoverTest, DestroyedCellsLeaveTheManager) {
    // The manager is shared by the whole process and may already hold other cells, so the count is
    // compared with its value at the start and not with a fixed number.
    const std::size_t before = OverlayViewManager::sharedInstance().observerCount();
    {
        GMItemView extra(&parent);
        EXPECT_EQ(OverlayViewManager::sharedInstance().observerCount(), before + 1);
    }
    EXPECT_EQ(OverlayViewManager::sharedInstance().observerCount(), before);
    // Entering a notifies the other observers; a cell still registered after its destruction would
    // be called here.
    a.mouseEntered();  // notifies the remaining ones only
    EXPECT_TRUE(a.inTracking());
}

// GoogleTest runs suites whose names end in DeathTest before the others. The statement runs in a
// child process, so the abort leaves this process alone, and the quoted text is matched against
// the child's error output.
TEST(OverlayViewManagerDeathTest, StopsOffTheMainThread) {
    testsupport::testApplication<QApplication>();
    // Obtained on the main thread first, so that the worker meets an instance that already exists.
    OverlayViewManager::sharedInstance();
    EXPECT_DEATH(
        {
            std::thread worker([] { OverlayViewManager::sharedInstance().notifyAllOtherObservers(nullptr); });
            worker.join();
        },
        "must be on the main thread");
}

// Cells.
class CellTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::testApplication<QApplication>();
        // Shared with the image source, so a test can inspect and answer the requests the source
        // makes.
        generator = std::make_shared<FakeThumbnailGenerator>();
        images = std::make_unique<DS>(generator, [] { return 1.0; });
        cell = std::make_unique<ScreenshotViewItem>(&parent);
        // This size is what the first load is expected to ask for, as the later check of lastSize
        // against 100 x 100 shows.
        cell->view()->setGeometry(0, 0, 100, 100);
    }

    // Members are destroyed in reverse order: the cell goes before the image source it points to
    // without owning, and before the parent and the main loop.
    dispatch::ManualMainLoop mainLoop;
    QWidget parent;
    std::shared_ptr<FakeThumbnailGenerator> generator;
    std::unique_ptr<DS> images;
    std::unique_ptr<ScreenshotViewItem> cell;
    NewScreenShot shot = testsupport::screenshots(1).front();
};

TEST_F(CellTest, ScalingFollowsHowTheImageCameAbout) {
    struct Case {
        const char* name;
        DS::LoadType type;
        int w, h;           // image size in points
        DS::Size requested;  // size of the request
        Scaling expected;
    };
    // A low-quality image may only shrink. A high-quality one may also grow once it reaches the
    // request in at least one dimension: 40 x 30 misses 100 x 100 both ways, while 100 x 30 meets
    // the width. A cached one is measured against its stored size instead: 40 x 50 meets the
    // stored height of 50 and may grow, although it is short of the request in both dimensions.
    const std::vector<Case> cases = {
        {"lowSmall", DS::LowQuality{}, 40, 30, {100, 100}, Scaling::proportionallyDown},
        {"lowLarge", DS::LowQuality{}, 400, 300, {100, 100}, Scaling::proportionallyDown},
        {"highSmallerBoth", DS::HighQuality{}, 40, 30, {100, 100}, Scaling::proportionallyDown},
        {"highWideEnough", DS::HighQuality{}, 100, 30, {100, 100}, Scaling::proportionallyUpOrDown},
        {"highLarge", DS::HighQuality{}, 400, 300, {100, 100}, Scaling::proportionallyUpOrDown},
        {"cachedSmallerThanStored", DS::Cached{{50, 50}}, 40, 30, {100, 100}, Scaling::proportionallyDown},
        {"cachedAsTallAsStored", DS::Cached{{50, 50}}, 40, 50, {100, 100}, Scaling::proportionallyUpOrDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One cell serves all the cases, so each result must also replace the scaling the previous
        // one left.
        cell->applyImageResult(DS::LoadResult{DS::ImageLoadResult{testsupport::thumbnail(c.w, c.h), c.type}},
                               c.requested);
        EXPECT_TRUE(cell->screenshotImageView()->hasImage());
        EXPECT_EQ(cell->screenshotImageView()->scaling(), c.expected);
        EXPECT_EQ(cell->screenshotImageView()->imagePointSize(), QSizeF(c.w, c.h));
    }
}

TEST_F(CellTest, FailuresAndAbsentValuesKeepTheImage) {
    cell->applyImageResult(DS::LoadResult{DS::ImageLoadResult{testsupport::thumbnail(40, 30), DS::LowQuality{}}},
                           {100, 100});
    // QImage compares by content, so the check below asks for the same pixels, not the same
    // object.
    const QImage shown = cell->screenshotImageView()->image();
    cell->applyImageResult(DS::LoadResult{DS::Error{thumbnails::ThumbnailError{"broken"}}}, {100, 100});
    cell->applyImageResult(std::nullopt, {100, 100});
    EXPECT_EQ(cell->screenshotImageView()->image(), shown);
}

TEST_F(CellTest, ThumbnailStreamReachesTheCellAtItsSize) {
    cell->reloadImage();  // no screenshot: nothing
    EXPECT_EQ(generator->requestCount(), 0u);

    cell->screenShot = shot;
    cell->fileImagesDataSource = images.get();
    cell->viewWillAppear();
    // Fatal on a mismatch, because request 0 is read next.
    ASSERT_EQ(generator->requestCount(), 1u);
    EXPECT_EQ(generator->request(0).path, shot.path());
    EXPECT_EQ(cell->lastSize(), QSizeF(100, 100));

    generator->deliver(0, testsupport::thumbnail(100, 60), RepresentationType::thumbnail);
    mainLoop.drain();
    EXPECT_TRUE(cell->screenshotImageView()->hasImage());

    cell->viewWillAppear();  // running already: no second request
    cell->viewWillLayout();  // same size: none either
    EXPECT_EQ(generator->requestCount(), 1u);

    // The resize alone is not enough; the layout pass notices that 120 x 120 differs from the last
    // size of 100 x 100, cancels the running load and starts one at the new size.
    cell->view()->resize(120, 120);
    cell->viewWillLayout();
    EXPECT_TRUE(generator->isCancelled(0));
    EXPECT_EQ(cell->lastSize(), QSizeF(120, 120));

    cell->viewWillDisappear();
    EXPECT_FALSE(cell->hasRunningImageLoad());
    EXPECT_FALSE(cell->screenshotImageView()->hasImage());
    // The number of requests made after the resize is not fixed here; however many there are, none
    // may outlive the cell's disappearance.
    for (std::size_t i = 0; i < generator->requestCount(); ++i) EXPECT_TRUE(generator->isCancelled(i));
}

TEST_F(CellTest, AResultAfterTheCellWentChangesNothing) {
    cell->screenShot = shot;
    cell->fileImagesDataSource = images.get();
    cell->reloadImage();
    // The request is still open when the cell goes, so its answer arrives with nobody to show it;
    // a callback holding on to the cell would touch a destroyed object during the drain.
    cell.reset();
    generator->deliver(0, testsupport::thumbnail(100, 60), RepresentationType::thumbnail);
    EXPECT_NO_FATAL_FAILURE(mainLoop.drain());
}

TEST_F(CellTest, ReuseForgetsTheScreenshotImageAndCallbacks) {
    int calls = 0;
    cell->screenShot = shot;
    cell->fileImagesDataSource = images.get();
    cell->onOpen = [&] { ++calls; };
    cell->onCopy = [&] { ++calls; };
    cell->showInFinder = [&] { ++calls; };
    cell->reloadImage();
    // Nothing is delivered for the request, so an image is put in directly; otherwise the later
    // check that it is gone would prove nothing.
    cell->applyImageResult(DS::LoadResult{DS::ImageLoadResult{testsupport::thumbnail(40, 30), DS::LowQuality{}}},
                           {100, 100});

    cell->prepareForReuse();
    EXPECT_FALSE(cell->screenShot.has_value());
    EXPECT_EQ(cell->shareServiceDataSource, nullptr);
    EXPECT_EQ(cell->fileImagesDataSource, images.get());  // kept
    EXPECT_FALSE(cell->screenshotImageView()->hasImage());
    EXPECT_TRUE(generator->isCancelled(0));
    // Calling an empty std::function throws, so these calls also show that the actions cope with
    // having no callback.
    cell->openScreenshot();
    cell->copyScreenshot();
    cell->openInFinder();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(cell->makeContextMenu(), nullptr);  // no screenshot, no menu
}

TEST_F(CellTest, ContextMenuOffersTheFourActions) {
    std::vector<std::string> calls;
    cell->screenShot = shot;
    cell->onOpen = [&] { calls.push_back("open"); };
    cell->showInFinder = [&] { calls.push_back("reveal"); };
    cell->onCopy = [&] { calls.push_back("copy"); };
    std::unique_ptr<QMenu> menu = cell->makeContextMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    // Fatal on a mismatch, because the actions are indexed below; the fourth one carries the
    // submenu.
    ASSERT_EQ(actions.size(), 4);
    std::vector<std::string> titles;
    for (QAction* action : actions) titles.push_back(action->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Open", "Show In Folder", "Copy", "Share"}));
    ASSERT_NE(actions[3]->menu(), nullptr);
    EXPECT_TRUE(actions[3]->menu()->actions().isEmpty());  // no sharing source
    for (int i = 0; i < 3; ++i) actions[i]->trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "reveal", "copy"}));
}

TEST_F(CellTest, ShareItemsRunTheShareCallbackWithTheirService) {
    cell->screenShot = shot;
    std::vector<std::string> shared;
    cell->onShare = [&](const sharing::SharingService& s) { shared.push_back(s.id); };
    QMenu submenu;
    sharing::SharingServices services{{"org.example.viewer.desktop", "Viewer", "", {}}, {"email", "Email", "", {}}};
    // The cell is passed as a QPointer, which turns null when the cell is destroyed, so services
    // that arrive late can be dropped.
    ScreenshotViewItem::makeShareMenuItems(services, QPointer<ScreenshotViewItem>(cell.get()), &submenu);
    ASSERT_EQ(submenu.actions().size(), 2);
    EXPECT_EQ(submenu.actions()[1]->text(), "Email");
    // The second item is triggered, so an item wired to the first service would be noticed.
    submenu.actions()[1]->trigger();
    EXPECT_EQ(shared, (std::vector<std::string>{"email"}));

    QMenu none;
    ScreenshotViewItem::makeShareMenuItems(services, QPointer<ScreenshotViewItem>(), &none);
    EXPECT_TRUE(none.actions().isEmpty());  // the cell is gone
}

// The services of the one file asked about, and which file that was.
class RecordingSharingProvider final : public sharing::SharingServicesProvider {
public:
    sharing::SharingServices sharingServicesForItems(const std::vector<std::filesystem::path>& items) override {
        // Guards the record of the request in case the question comes from another thread; the
        // test takes the same lock to read it.
        std::lock_guard lock(mutex);
        asked = items;
        return {{"org.example.viewer.desktop", "Viewer", "", {}}, {"email", "Email", "", {}}};
    }
    std::mutex mutex;
    std::vector<std::filesystem::path> asked;
};

TEST_F(CellTest, TheContextMenusShareSubmenuFillsFromTheDataSourceAndSharesThroughTheCell) {
    auto provider = std::make_shared<RecordingSharingProvider>();
    // The cell keeps a plain pointer to this, so it has to live for as long as the cell may ask
    // for services.
    ShareServiceDataSource shareSource(provider);
    cell->screenShot = shot;
    cell->shareServiceDataSource = &shareSource;
    std::vector<std::string> shared;
    cell->onShare = [&](const sharing::SharingService& s) { shared.push_back(s.id); };

    std::unique_ptr<QMenu> menu = cell->makeContextMenu();
    ASSERT_NE(menu, nullptr);
    QMenu* submenu = menu->actions().back()->menu();
    ASSERT_NE(submenu, nullptr);
    // The submenu is handed out before its services are in. A single drain could come too early,
    // so the loop runs until both items exist, for five seconds at most.
    ASSERT_TRUE(mainLoop.runUntil([&] { return submenu->actions().size() == 2; }, std::chrono::seconds(5)));
    {
        std::lock_guard lock(provider->mutex);
        EXPECT_EQ(provider->asked, (std::vector<std::filesystem::path>{shot.url()}));
    }
    EXPECT_EQ(submenu->actions()[0]->text(), "Viewer");
    submenu->actions()[0]->trigger();
    EXPECT_EQ(shared, (std::vector<std::string>{"org.example.viewer.desktop"}));

    // The menu built for the old screenshot is still around; its items go through the cell, whose
    // share callback is gone after reuse, so the count stays at 1.
    cell->prepareForReuse();
    submenu->actions()[1]->trigger();
    EXPECT_EQ(shared.size(), 1u) << "a reused cell shares nothing of the screenshot it showed";
}

}  // namespace
}  // namespace glimmora
