/*
 * Tests the space-bar preview and dragging files out, first as plain functions and then through a
 * real MainWindowController. The function tests run tables of values through quickLookDecision,
 * quickLookItem and the drag mapping. The controller tests replace the clock and the drag routine
 * with members of the fixture, so a test moves time by changing now and picks the outcome of a
 * drop by changing dropAction. They call make() first, then showItems() to fill the grid, and then
 * hover() where a highlighted cell is needed. Openings and finished drags are counted from the
 * events the reporter has collected.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QWindow>
#include <QKeyEvent>

#include "platform/preview/PreviewPanel.h"
#include "shell/app/DragOutResult.h"
#include "shell/app/MainWindowController.h"
#include "shell/app/QuickLookDecision.h"
#include "shell/app/GlimmoraApplication.h"
#include "testsupport/ModelFixture.h"
#include "testsupport/TestApplication.h"
#include "shell/views/GMItemView.h"
#include "shell/views/MainWindow.h"
#include "shell/views/MainWindowView.h"
#include "shell/views/ResultsGridView.h"
#include "shell/views/ScreenshotViewItem.h"
#include "shell/views/SearchHeaderView.h"
#include "shell/views/MainTextView.h"
#include "shell/views/ThumbnailImageView.h"

namespace glimmora {
namespace {

// The initialiser runs for its side effect. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool application = testsupport::installTestApplication<GlimmoraApplication>();

using namespace std::chrono_literals;
using Clock = QuickLookState::Clock;

// Both times are i seconds after a fixed base, so a larger i means a newer file: shot("/a.png", 2)
// is two seconds newer than shot("/c.png", 0). Nothing is written to disk, so the path need not
// exist.
NewScreenShot shot(const std::string& path, int i) {
    const FileTime t = FileTime(std::chrono::seconds(1'600'000'000 + i));
    return NewScreenShot(path, t, t, 10);
}

// The guard lasts two seconds with its end excluded: an edit 1999 ms ago still passes the key on,
// one exactly 2000 ms ago lets the preview open. An open preview is decided first, so the first
// three rows close whether or not there is a cell or a fresh edit.
TEST(QuickLookDecision, AnOpenPreviewAlwaysClosesOtherwiseAHighlightedCellOutsideTheTypingGuardOpens) {
    // The row with now - 1h reaches back to -3500 s, which works because the clock counts in
    // signed numbers.
    const Clock::time_point now = Clock::time_point(100s);
    struct Case {
        bool open;
        std::optional<std::size_t> highlighted;
        std::optional<Clock::time_point> edited;
        QuickLookAction expected;
    } cases[] = {
        {true, std::nullopt, std::nullopt, QuickLookAction::close},
        {true, 3, now - 100ms, QuickLookAction::close},  // within the guard, still closes
        {true, std::nullopt, now, QuickLookAction::close},
        {false, std::nullopt, std::nullopt, QuickLookAction::passKey},
        {false, std::nullopt, now - 10s, QuickLookAction::passKey},
        {false, 0, std::nullopt, QuickLookAction::open},
        {false, 0, now - 1999ms, QuickLookAction::passKey},
        {false, 0, now - 2000ms, QuickLookAction::open},
        {false, 5, now - 1h, QuickLookAction::open},
        {false, 0, now + 1s, QuickLookAction::passKey},  // cannot happen on a monotonic clock; stays safe
    };
    for (const Case& c : cases) {
        QuickLookState state;
        state.previewOpen = c.open;
        state.highlightedIndex = c.highlighted;
        state.lastTextChangedTime = c.edited;
        state.now = now;
        // In the failure text 99 stands for no highlighted cell, since 0 is a real index in the
        // table.
        EXPECT_EQ(quickLookDecision(state), c.expected)
            << c.open << " " << c.highlighted.value_or(99) << " " << c.edited.has_value();
    }
}

// Three shown items still count as one, because the preview holds a single item and not the whole
// grid. With no index, or with 7 in a grid of three, the first item is taken. An empty grid gives
// nothing even for index 0, so the fallback must not read a first element that is not there.
TEST(QuickLookDecision, CountAndItemComeFromWhatTheGridShows) {
    const std::vector<NewScreenShot> shown = {shot("/a.png", 2), shot("/b.png", 1), shot("/c.png", 0)};
    EXPECT_EQ(quickLookItemCount(shown), 1u);
    EXPECT_EQ(quickLookItemCount({}), 0u);
    EXPECT_EQ(quickLookItem(shown, 1), shown[1]);
    EXPECT_EQ(quickLookItem(shown, std::nullopt), shown[0]);
    EXPECT_EQ(quickLookItem(shown, 7), shown[0]) << "an index past the grid falls back to its first item";
    EXPECT_EQ(quickLookItem({}, 0), std::nullopt);
}

// The numbers are not Qt's own values: Qt has MoveAction as 2 and LinkAction as 4, while here a
// link is 2 and a move is 16. A plain cast of the enum would therefore report a move as a link.
// Both kinds of move share 16, and 0 is the one number in the table that leaves the window up.
TEST(DragOutResult, QtsActionsMapToTheOperationNumbersAndOnlyAnEmptyDropKeepsTheWindow) {
    struct Case {
        Qt::DropAction action;
        int number;
        bool hides;
    } cases[] = {
        {Qt::IgnoreAction, 0, false}, {Qt::CopyAction, 1, true},       {Qt::LinkAction, 2, true},
        {Qt::MoveAction, 16, true},   {Qt::TargetMoveAction, 16, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dragOperationNumber(c.action), c.number) << int(c.action);
        EXPECT_EQ(dragOutcome(c.number).hideWindow, c.hides) << c.number;
    }
}

// The controller's callbacks capture the fixture and write into its members, so the controller
// must not outlive it.
class QuickLookControllerTest : public testsupport::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // Widgets cannot be created without a QApplication, so it is obtained before any test
        // builds the controller.
        testsupport::testApplication<QApplication>();
        launch();
    }
    void TearDown() override {
        // The controller was built on *helper, so it goes before the base class tears down.
        controller.reset();
        ModelFixture::TearDown();
    }
    // Needed before grid(), panel() or showItems(), which all dereference controller. The returned
    // reference holds until TearDown() or another call of make(), which would destroy this
    // controller.
    MainWindowController& make() {
        MainWindowController::Options options;
        options.defaults = store;
        // Reads the member at each call, so a test can move time after the controller has been
        // built.
        options.now = [this] { return now; };
        // Takes the place of a real drag, which would wait for the user to let go. What was
        // offered is copied out during the call, so the checks do not depend on how long data
        // lives.
        options.runDrag = [this](QMimeData* data, const QImage& picture) {
            draggedUrls = data->urls();
            draggedText = data->text();
            dragPicture = picture;
            return dropAction;
        };
        controller = std::make_unique<MainWindowController>(*helper, options);
        // Without animations the tests can check whether the panel is visible straight after a
        // toggle.
        controller->previewPanel().setAnimationsEnabled(false);
        return *controller;
    }
    // Shows the window with these items in three columns, thumbnails in the cells.
    void showItems(const std::vector<NewScreenShot>& items) {
        controller->showWindow();
        controller->applyLayoutAndSnapshot(items, 3);
        // Laid out at once, because the loop below and hover() need the cells to be there already.
        grid().relayout();
        for (ScreenshotViewItem* cell : grid().visibleItems()) {
            QImage image(160, 90, QImage::Format_RGB32);
            image.fill(Qt::green);
            // Plain green is easy to recognise later, when a pixel of the preview's first picture
            // is compared with it.
            cell->screenshotImageView()->setImage(image);
        }
    }
    // Calls the cell's hover handler directly, so the real pointer plays no part. A failed
    // ASSERT_NE returns from this helper only; the calling test carries on without a highlighted
    // cell.
    void hover(std::size_t index) {
        ScreenshotViewItem* cell = grid().itemAt(index);
        ASSERT_NE(cell, nullptr);
        cell->view()->mouseEntered();
    }
    ResultsGridView& grid() { return *controller->mainWindowView().collectionView(); }
    preview::PreviewPanel& panel() { return controller->previewPanel(); }
    // Counts from the start of the test, so it grows with each opening and stays the same on
    // closing.
    std::size_t opens() { return reporter->events(std::string_view("quicklook_open")).size(); }

    Clock::time_point now = Clock::time_point(1000s);
    Qt::DropAction dropAction = Qt::CopyAction;
    QList<QUrl> draggedUrls;
    QString draggedText;
    QImage dragPicture;
    std::unique_ptr<MainWindowController> controller;
};

TEST_F(QuickLookControllerTest, SpaceOverACellOpensThePreviewAboveTheWindowAndSpaceAgainClosesIt) {
    MainWindowController& c = make();
    const std::vector<NewScreenShot> items = {shot("/s/new.png", 3), shot("/s/mid.png", 2), shot("/s/old.png", 1)};
    showItems(items);
    EXPECT_FALSE(c.toggleQuickLook()) << "no highlighted cell: the key goes its normal way";
    EXPECT_EQ(opens(), 0u);

    hover(1);
    // Read before the preview opens, to be compared with the rectangle the panel reports
    // afterwards.
    const QRect source = c.previewSourceFrame();
    EXPECT_FALSE(source.isEmpty());
    EXPECT_TRUE(c.toggleQuickLook());
    EXPECT_TRUE(c.isPreviewOpen());
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().path(), QStringLiteral("/s/mid.png"));
    EXPECT_EQ(panel().sourceRect(), source);
    EXPECT_EQ(panel().shownImage().pixelColor(0, 0), QColor(Qt::green)) << "the cell's thumbnail first";
    // The transient parent is what tells the window system to keep the preview above the search
    // window.
    EXPECT_EQ(panel().windowHandle()->transientParent(), c.window().windowHandle());
    EXPECT_EQ(opens(), 1u);

    // The preview taking activation does not put the search window away.
    EXPECT_TRUE(c.hider().isTransientWindow(panel().windowHandle()));
    panel().activateWindow();
    // Activation requested from the window system may come late or not at all, so Qt's own active
    // window is set as well. Processing events then gives the hider its chance to act before
    // visibility is checked.
    QApplication::setActiveWindow(&panel());
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.isVisible());

    // Space in the search window, even within the typing guard, closes it.
    c.mainWindowView().headerView()->appendText("x");
    EXPECT_TRUE(c.toggleQuickLook());
    EXPECT_FALSE(c.isPreviewOpen());
    EXPECT_FALSE(panel().isVisible());
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(opens(), 1u);

    // A different cell after closing: the panel must take the new path and the count goes from 1
    // to 2.
    hover(2);
    EXPECT_TRUE(c.toggleQuickLook());
    EXPECT_EQ(panel().path(), QStringLiteral("/s/old.png"));
    EXPECT_EQ(opens(), 2u) << "once per opening";

    // Closes through the panel itself instead of the controller's toggle.
    panel().dismiss();
    EXPECT_FALSE(panel().isVisible());
}

TEST_F(QuickLookControllerTest, ThePointerRestingOnACellDecodesItsPictureAheadForTheFirstFrame) {
    MainWindowController& c = make();
    // A real file, unlike the made-up paths of the other tests, because decoding ahead has to read
    // it.
    const std::filesystem::path file = dir.path() / "rested.png";
    QImage picture(1600, 900, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
    showItems({shot(file.string(), 1)});
    hover(0);
    // hover() calls the handler directly; this sends the view a Qt enter event as well, as a real
    // pointer would.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(grid().itemAt(0)->view(), &enter);
    const QString path = QString::fromStdString(file.string());
    // The decoded picture arrives some time after the event. Toggling before it is there could
    // show the thumbnail first and fail the check below.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return panel().hasPrefetched(path); }));

    EXPECT_TRUE(c.toggleQuickLook());
    EXPECT_TRUE(panel().showsDecodedContent()) << "the picture, not the thumbnail, from the first frame";
    // Closes the preview again, so that what follows is about the window alone.
    EXPECT_TRUE(c.toggleQuickLook());

    c.hideWindow();
    EXPECT_FALSE(panel().hasPrefetched(path)) << "nothing decoded ahead is kept once the window is away";
}

TEST_F(QuickLookControllerTest, WithinTwoSecondsOfTypingSpaceReachesTheSearchField) {
    MainWindowController& c = make();
    showItems({shot("/s/a.png", 1)});
    hover(0);
    // An edit of the field, as the user makes it.
    c.mainWindowView().headerView()->textField()->setFocus();
    // Emitted by hand because Qt line edits send textEdited for the user's edits and not for text
    // set by code.
    emit c.mainWindowView().headerView()->textField()->textEdited(QStringLiteral("a"));
    EXPECT_FALSE(c.toggleQuickLook());
    now += 1500ms;
    EXPECT_FALSE(c.toggleQuickLook());
    // Counted from the recorded edit and not from now, so the gap is exactly two seconds, the
    // first moment at which the preview may open.
    now = *c.mainWindowView().headerView()->lastTextChangedTime() + 2s;
    EXPECT_TRUE(c.toggleQuickLook());
}

// There is no cell to hover over, so the test also covers the count and the item without a
// highlight: 0 and nothing, where a filled grid would fall back to its first item.
TEST_F(QuickLookControllerTest, AnEmptyGridPreviewsNothing) {
    MainWindowController& c = make();
    showItems({});
    EXPECT_EQ(c.numberOfPreviewItems(), 0u);
    EXPECT_EQ(c.previewItem(), std::nullopt);
    EXPECT_FALSE(c.toggleQuickLook());
    EXPECT_FALSE(c.isPreviewOpen());
}

// The result is put into the grid alone and the folder is never told of it, so an item taken from
// the folder could not match. No cell is highlighted, so the item is the grid's first.
TEST_F(QuickLookControllerTest, ASearchResultIsPreviewedNotTheFoldersNewestFile) {
    MainWindowController& c = make();
    const std::vector<NewScreenShot> results = {shot("/s/match.png", 1)};
    showItems(results);
    EXPECT_EQ(c.numberOfPreviewItems(), 1u);
    EXPECT_EQ(c.previewItem(), results[0]) << "the grid's items, whatever the folder holds";
}

TEST_F(QuickLookControllerTest, DraggingCellsOutOffersTheirFilesAndADropThatDidSomethingHidesTheWindow) {
    MainWindowController& c = make();
    const std::vector<NewScreenShot> items = {shot("/s/a b.png", 3), shot("/s/c.png", 2), shot("/s/d.png", 1)};
    showItems(items);

    // Indices 0 and 2 leave out the middle file, which shows that the indices are followed and
    // their order kept. The space in the first name stays a plain space in the text, since the
    // text holds paths and not encoded URLs.
    c.dragItems({0, 2});
    EXPECT_EQ(draggedUrls, (QList<QUrl>{QUrl::fromLocalFile("/s/a b.png"), QUrl::fromLocalFile("/s/d.png")}));
    EXPECT_EQ(draggedText, QStringLiteral("/s/a b.png\n/s/d.png"));
    EXPECT_FALSE(dragPicture.isNull());
    auto ended = reporter->events(std::string_view("window_drag_ended"));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(std::get<std::string>(ended[0].attributes.at("operation_string")), "1");
    EXPECT_EQ(std::get<bool>(ended[0].attributes.at("has_delete")), false);
    EXPECT_EQ(std::get<bool>(ended[0].attributes.at("is_empty_operation")), false);
    EXPECT_FALSE(c.isVisible()) << "a drop that copied hides the window";

    // The copy has just hidden the window, so it is shown again; otherwise the check that an
    // ignored drop leaves it visible would fail.
    showItems(items);
    dropAction = Qt::IgnoreAction;
    c.dragItems({1});
    ended = reporter->events(std::string_view("window_drag_ended"));
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(std::get<std::string>(ended[1].attributes.at("operation_string")), "0");
    EXPECT_EQ(std::get<bool>(ended[1].attributes.at("is_empty_operation")), true);
    EXPECT_TRUE(c.isVisible()) << "a drop nowhere changes nothing";

    // The ignored drop left the window and its items up, so the next drag can start without
    // showItems().
    dropAction = Qt::MoveAction;
    c.dragItems({1});
    ended = reporter->events(std::string_view("window_drag_ended"));
    EXPECT_EQ(std::get<std::string>(ended[2].attributes.at("operation_string")), "16");
    EXPECT_FALSE(c.isVisible());
}

TEST_F(QuickLookControllerTest, TheGridsDragHookStartsTheDrag) {
    MainWindowController& c = make();
    showItems({shot("/s/a.png", 1), shot("/s/b.png", 0)});
    // Stops the test here if the controller left the hook unset, instead of calling an empty one.
    ASSERT_TRUE(grid().dragItems);
    // Goes through the grid's hook and not c.dragItems(), which proves that the controller has
    // joined the two. The drop is still the default copy, so the window hides.
    grid().dragItems({1});
    EXPECT_EQ(draggedUrls, (QList<QUrl>{QUrl::fromLocalFile("/s/b.png")}));
    EXPECT_FALSE(c.isVisible());
}

}  // namespace
}  // namespace glimmora
