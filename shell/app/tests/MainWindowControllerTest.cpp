/*
 * Runs the real MainWindowController with its real widgets on the fixture's model. Most layout
 * tests call applyLayoutAndSnapshot() directly and so skip the search pipeline, whose debounce
 * runs on a virtual clock that moves only when a test advances it. Saving the frame uses real
 * time, so those tests process events until the write arrives. Focus and activation are driven by
 * setFocus() and by events sent straight to the widgets.
 */
#include "shell/app/MainWindowController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

#include <cmath>
#include <optional>

#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>

#include "library/PreferencesDataSource.h"
#include "platform/dock/DockPolicy.h"
#include "platform/reactive/VirtualTimeScheduler.h"
#include "platform/shortcut/FakeShortcutBinder.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/GlimmoraApplication.h"
#include "shell/views/GMItemView.h"
#include "shell/views/MainTextView.h"
#include "shell/views/MainWindow.h"
#include "shell/views/MainWindowView.h"
#include "shell/views/ResultsGridView.h"
#include "shell/views/ScreenshotViewItem.h"
#include "shell/views/SearchHeaderView.h"
#include "testsupport/ModelFixture.h"
#include "testsupport/TestApplication.h"

namespace glimmora {
namespace {

// The application's own class, so the tests see what the application does.
[[maybe_unused]] const bool application = testsupport::installTestApplication<GlimmoraApplication>();

using namespace std::chrono_literals;

// The number fixes the path and both times, one second apart from one shot to the next. Two calls
// with the same number give equal values, which lets tests compare against a freshly built list.
NewScreenShot shot(int i) {
    const FileTime t = FileTime(std::chrono::seconds(1'600'000'000 + i));
    return NewScreenShot("/s/" + std::to_string(i) + ".png", t, t, 10);
}
// Numbers run from 0, so shots(4) holds 0 to 3 and shots(9) is shots(10) without its last entry.
std::vector<NewScreenShot> shots(int count) {
    std::vector<NewScreenShot> list;
    for (int i = 0; i < count; ++i) list.push_back(shot(i));
    return list;
}

class MainWindowControllerTest : public testsupport::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        testsupport::testApplication<QApplication>();
        launch();
    }
    // The controller was built on *helper and the store, so it goes before the base fixture is
    // torn down.
    void TearDown() override {
        controller.reset();
        ModelFixture::TearDown();
    }
    // Builds a controller on the current store without showing its window. A test that makes a
    // second one resets the first beforehand; otherwise both would exist while the new one is
    // constructed.
    MainWindowController& make() {
        MainWindowController::Options options;
        options.defaults = store;
        options.bindings.debounceScheduler = &clock;
        // Real milliseconds, kept short because the frame tests have to wait for them.
        options.frameSaveDelay = 50ms;
        controller = std::make_unique<MainWindowController>(*helper, options);
        return *controller;
    }
    // Looked up anew at each call, so it follows whichever controller make() built last. Calling
    // it before make() would dereference null.
    ResultsGridView& grid() { return *controller->mainWindowView().collectionView(); }

    // Declared before the controller, which holds a pointer to it, and therefore destroyed after
    // it.
    reactive::VirtualTimeScheduler clock;
    std::unique_ptr<MainWindowController> controller;
};

TEST_F(MainWindowControllerTest, AFramelessWindowAboveOthersThatShowsAndHides) {
    MainWindowController& c = make();
    MainWindow& w = c.window();
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The one window whose taskbar entry follows the taskbar policy.
    EXPECT_TRUE(w.property(dock::kFollowsTaskbarPolicyProperty).toBool());
    // The store has no saved frame here, so this is the default size.
    EXPECT_EQ(w.size(), QSize(580, 360));
    EXPECT_EQ(w.minimumSize(), QSize(480, 100));
    EXPECT_FALSE(c.isVisible());

    c.showWindow();
    EXPECT_TRUE(c.isVisible());
    // Counted as well as read, so a single showing that reported twice would fail.
    ASSERT_EQ(reporter->events(std::string_view("open_window")).size(), 1u);
    EXPECT_EQ(std::get<std::string>(reporter->events(std::string_view("open_window")).front().attributes.at("style")),
              "expanded");

    c.mainWindowView().headerView()->searchText.send("cat");
    c.hideWindow();
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(c.mainWindowView().headerView()->searchText.value(), "cat") << "hiding keeps the text";
}

TEST_F(MainWindowControllerTest, HidingClearsTheSelectionButKeepsTheItems) {
    MainWindowController& c = make();
    c.showWindow();
    grid().resize(600, 300);
    c.applyLayoutAndSnapshot(shots(4), 3);
    grid().selectItem(1, false);
    // Makes sure something was selected; without it the check after the second showing would pass
    // for nothing.
    ASSERT_FALSE(grid().selectedIndexes().empty());
    c.hideWindow();
    c.showWindow();
    EXPECT_TRUE(grid().selectedIndexes().empty());
    EXPECT_EQ(grid().items(), shots(4));
}

TEST_F(MainWindowControllerTest, LosingActivationAndEscapeHideTheWindow) {
    MainWindowController& c = make();
    c.showWindow();
    QEvent deactivate(QEvent::WindowDeactivate);
    // Sent directly to the window, so the test does not depend on a window manager handing out the
    // activation.
    QCoreApplication::sendEvent(&c.window(), &deactivate);
    EXPECT_FALSE(c.isVisible());

    c.showWindow();
    // Returning false means that the window was left alone. It is cancelOperation that hides it in
    // this style.
    EXPECT_FALSE(c.closeIfMinimal()) << "in the expanded style Escape goes the standard way";
    ASSERT_TRUE(c.window().cancelOperation);
    c.window().cancelOperation();
    EXPECT_FALSE(c.isVisible());
}

// Sends the same deactivation that hides the window in the test above. The only difference is the
// announcement beforehand, which tells the hider that the window manager is at work.
TEST_F(MainWindowControllerTest, AMoveOrResizeByTheWindowManagerDoesNotHideTheWindow) {
    MainWindowController& c = make();
    c.showWindow();
    ASSERT_TRUE(c.window().willStartSystemMoveResize) << "the window tells the hider before it hands itself over";
    c.window().willStartSystemMoveResize();
    EXPECT_TRUE(c.hider().windowManagerMoveResizeInProgress());
    // The window manager's grab takes the activation for the length of the move.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&c.window(), &deactivate);
    EXPECT_TRUE(c.isVisible());
}

TEST_F(MainWindowControllerTest, TypingInTheMinimalStyleBringsTheHeaderBack) {
    // The preference is set before the first showing, since showing is what applies it to the
    // view.
    model->preferencesDataSource().windowStyle.send(WindowStyle::minimal);
    MainWindowController& c = make();
    c.showWindow();
    EXPECT_EQ(c.mainWindowView().style, WindowStyle::minimal);
    // The trailing space is dropped: "a " arrives in the search as "a".
    EXPECT_TRUE(c.handleTypedCharacters("a "));
    EXPECT_EQ(c.mainWindowView().style, WindowStyle::expanded);
    EXPECT_EQ(c.mainWindowView().headerView()->searchText.value(), "a");
    EXPECT_FALSE(c.handleTypedCharacters("b")) << "the field takes keys in the expanded style";

    // Typing expanded the view but not the preference, so the next showing is minimal again while
    // the text stays.
    c.hideWindow();
    c.showWindow();
    EXPECT_EQ(c.mainWindowView().style, WindowStyle::minimal) << "each showing applies the preference";
    EXPECT_EQ(c.mainWindowView().headerView()->searchText.value(), "a");
    EXPECT_TRUE(c.closeIfMinimal());
    EXPECT_FALSE(c.isVisible());
}

TEST_F(MainWindowControllerTest, ShowingPutsTheFocusInTheSearchField) {
    MainWindowController& c = make();
    MainTextView* field = c.mainWindowView().headerView()->textField();
    c.showWindow();
    // focusWidget() names the window's own choice of focus and works without the window being
    // active, which a test run cannot count on.
    EXPECT_EQ(c.window().focusWidget(), field) << "at launch";
    c.window().setFocus();  // the focus went elsewhere in the window
    c.hideWindow();
    c.showWindow();
    EXPECT_EQ(c.window().focusWidget(), field) << "after hiding and showing";
    EXPECT_EQ(grid().focusPolicy(), Qt::NoFocus) << "a click on a cell leaves it there";
}

TEST_F(MainWindowControllerTest, TypingWhileSomethingElseHasTheFocusGoesOnInTheSearch) {
    MainWindowController& c = make();
    c.showWindow();
    c.applyLayoutAndSnapshot(shots(3), 3);
    MainTextView* field = c.mainWindowView().headerView()->textField();
    // The field and the search value are both set, so that they start out from the same text and
    // can be compared after each key.
    field->setText("ca");
    c.mainWindowView().headerView()->searchText.send("ca");
    ScreenshotViewItem* cell = grid().itemAt(0);
    ASSERT_NE(cell, nullptr);
    struct Case {
        const char* name;
        QWidget* focus;
    };
    const Case cases[] = {{"a cell", cell->view()}, {"the grid", &grid()}, {"the window", &c.window()}};
    std::string expected = "ca";
    // Each key must bring the focus back to the field, so every round first moves it away again.
    // The text grows from "ca" to "cat", "catt" and "cattt", which shows that a key is appended
    // once and replaces nothing.
    for (const Case& k : cases) {
        k.focus->setFocusPolicy(Qt::StrongFocus);
        k.focus->setFocus();
        ASSERT_EQ(c.window().focusWidget(), k.focus) << k.name;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
        QCoreApplication::sendEvent(k.focus, &press);
        expected += "t";
        EXPECT_EQ(field->text().toStdString(), expected) << k.name;
        EXPECT_EQ(c.mainWindowView().headerView()->searchText.value(), expected) << k.name;
        EXPECT_EQ(c.window().focusWidget(), field) << k.name << ": the field has the focus for the next key";
    }
    // Returning false leaves the key to the field; handling it here too would enter it twice.
    EXPECT_FALSE(c.handleTypedCharacters("x")) << "with the focus in the field it takes the key itself";
}

TEST_F(MainWindowControllerTest, TheLayoutIsRebuiltOnlyWhenItsFactorsChange) {
    MainWindowController& c = make();
    c.showWindow();
    grid().resize(600, 300);

    c.applyLayoutAndSnapshot(shots(10), 3);
    EXPECT_EQ(c.layoutBuildCount(), 1);
    EXPECT_EQ(grid().columns(), 3);
    EXPECT_EQ(grid().rowFactor(), 3);
    EXPECT_EQ(grid().items(), shots(10)) << "items in list order";

    // Nine items still fill three columns, so the factors stay at 3 and 3: the items are replaced
    // and the layout is kept.
    c.applyLayoutAndSnapshot(shots(9), 3);
    EXPECT_EQ(c.layoutBuildCount(), 1);
    EXPECT_EQ(grid().items().size(), 9u);

    c.applyLayoutAndSnapshot(shots(10), 5);
    EXPECT_EQ(c.layoutBuildCount(), 2);
    EXPECT_EQ(c.lastColumn(), 5);

    // Two items cannot fill four columns, so the columns drop to two. The row factor then comes
    // from the viewport's proportions, not from the grid's outer size.
    c.applyLayoutAndSnapshot(shots(2), 4);
    EXPECT_EQ(grid().columns(), 2);
    EXPECT_DOUBLE_EQ(grid().rowFactor(), double(grid().viewport()->width()) / grid().viewport()->height())
        << "one row as high as the grid's viewport";

    // An empty list still needs a valid layout and gets one column, not zero.
    c.applyLayoutAndSnapshot({}, 4);
    EXPECT_EQ(grid().columns(), 1);
    EXPECT_TRUE(grid().items().empty());
}

TEST_F(MainWindowControllerTest, AGridWithoutASizeGetsSquareCellsUntilTheNextUpdate) {
    // A window never shown: its grid reports Qt's default size, which is no size of its own.
    // A zero size counts the same.
    struct Case {
        const char* name;
        std::optional<QSize> forced;
    };
    const Case cases[] = {{"never shown", std::nullopt}, {"zero size", QSize(0, 0)}};
    for (const Case& k : cases) {
        MainWindowController& c = make();
        ASSERT_FALSE(c.window().isVisible()) << k.name;
        if (k.forced) grid().resize(*k.forced);
        c.applyLayoutAndSnapshot(shots(2), 2);
        EXPECT_EQ(grid().columns(), 2) << k.name;
        EXPECT_EQ(grid().rowFactor(), 2) << k.name;
        // The provisional layout is remembered with NaN as its row. NaN equals nothing, so the
        // next update rebuilds even if it arrives at the same factors.
        EXPECT_TRUE(std::isnan(c.lastRow())) << k.name;
        const int builds = c.layoutBuildCount();

        c.showWindow();
        c.applyLayoutAndSnapshot(shots(2), 2);
        EXPECT_EQ(c.layoutBuildCount(), builds + 1) << k.name;
        const QSize viewport = grid().viewport()->size();
        // Guards the division below, and shows that the shown grid does have a size.
        ASSERT_GT(viewport.height(), 0) << k.name;
        EXPECT_DOUBLE_EQ(grid().rowFactor(), double(viewport.width()) / viewport.height()) << k.name;
        // The second case must start from a window that was never shown, with no earlier
        // controller left.
        controller.reset();
    }
}

// A cell is as high as the viewport's width divided by the row factor. With width over height as
// the factor, a viewport of 600 by 300 gives 2 and a height of 600 / 2 = 300, exactly one view.
TEST_F(MainWindowControllerTest, OneOrTwoColumnsTakeTheRowFromTheViewportSoNoNextRowPeeksIn) {
    MainWindowController& c = make();
    c.showWindow();
    for (const int columns : {1, 2}) {
        c.applyLayoutAndSnapshot(shots(6), columns);
        const QSize viewport = grid().viewport()->size();
        // The viewport is narrower than the grid. If they were equally wide, the test could not
        // tell which of the two the row factor was taken from.
        ASSERT_LT(viewport.width(), grid().width()) << "the scroll bar sits beside the viewport";
        EXPECT_EQ(grid().cellRect(0).height(), viewport.height()) << columns << " columns: one row fills the view";
        // The cell at index columns is the first of the second row: index 1 with one column, index
        // 2 with two. It has to begin just below the visible part.
        EXPECT_EQ(grid().cellRect(static_cast<std::size_t>(columns)).top(), viewport.height()) << columns;
    }
}

TEST_F(MainWindowControllerTest, ShareInACellsMenuSharesItsFileWithTheChosenService) {
    MainWindowController& c = make();
    c.showWindow();
    c.applyLayoutAndSnapshot(shots(3), 3);
    // The second cell, not the first, so that a menu falling back to the first item would be
    // noticed.
    ScreenshotViewItem* cell = grid().itemAt(1);
    ASSERT_NE(cell, nullptr);

    std::vector<std::filesystem::path> shared;
    // The service only notes the file it is asked to share, and the command it returns does
    // nothing.
    sharing::SharingService viewer{"org.example.viewer.desktop", "Viewer", "", [&](const std::filesystem::path& file) {
                                       shared.push_back(file);
                                       return std::vector<std::string>{"/bin/true"};
                                   }};
    QMenu submenu;
    // The menu entry gets a QPointer, which turns null if the cell is deleted while the menu still
    // exists.
    ScreenshotViewItem::makeShareMenuItems({viewer}, QPointer<ScreenshotViewItem>(cell), &submenu);
    ASSERT_EQ(submenu.actions().size(), 1);
    submenu.actions().front()->trigger();
    EXPECT_EQ(shared, (std::vector<std::filesystem::path>{shot(1).url()})) << "the cell's own file";
}

TEST_F(MainWindowControllerTest, TheFrameIsSavedAndRestored) {
    MainWindowController& c = make();
    c.showWindow();
    c.window().setGeometry(40, 50, 700, 400);
    // The write comes after the save delay, so events have to run until the store holds a frame.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return MainWindowController::savedFrame(*store).has_value(); }));
    const auto saved = MainWindowController::savedFrame(*store);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), QSize(700, 400));
    // The first controller is gone before the second is built, so the size can only come from the
    // store.
    controller.reset();

    make();
    EXPECT_EQ(controller->window().size(), QSize(700, 400));
}

// A frame may span several screens as long as their areas together cover it: x from 1200 to 1800
// crosses the border at 1440, and both screens reach from y = 100 to 500. The one below the panel
// ends at 600 + 400 = 1000, past the 870 available.
TEST(MainWindowFrame, ASavedFrameIsRestoredOnlyWithinTheScreensAvailableArea) {
    const QList<QRect> twoScreens = {QRect(0, 0, 1440, 870), QRect(1440, 0, 1920, 1050)};
    const struct {
        const char* what;
        QRect frame;
        bool fits;
    } cases[] = {
        {"on the first screen", QRect(40, 50, 700, 400), true},
        {"on the second screen", QRect(2000, 100, 800, 600), true},
        {"across both, where both reach", QRect(1200, 100, 600, 400), true},
        {"below the first screen's panel", QRect(40, 600, 700, 400), false},
        {"off every screen", QRect(-5000, -5000, 700, 400), false},
        {"larger than any screen", QRect(0, 0, 32767, 32767), false},
        {"the largest number", QRect(0, 0, 2147483647, 2147483647), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MainWindowController::frameFitsScreens(c.frame, twoScreens), c.fits);
    }
}

TEST_F(MainWindowControllerTest, AFrameBeyondTheScreensGivesTheDefaultSizeCentred) {
    // Written as x, y, width and height, and before make(), because the controller reads it when
    // it is built.
    store->setString(MainWindowController::kFrameAutosaveName, "0 0 2147483647 2147483647");
    MainWindowController& c = make();
    EXPECT_EQ(c.window().size(), QSize(MainWindowController::kContentWidth, MainWindowController::kContentHeight));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Centring in whole pixels can be off by one in each direction, hence the tolerance of 2.
    EXPECT_LE((c.window().geometry().center() - available.center()).manhattanLength(), 2);
    EXPECT_TRUE(MainWindowController::frameFitsScreens(c.window().geometry(), {available}));
}

TEST_F(MainWindowControllerTest, TheFrameIsWrittenOnceTheWindowComesToRest) {
    MainWindowController& c = make();
    c.showWindow();
    int writes = 0;
    const reactive::Cancellable watching =
        store->observe(MainWindowController::kFrameAutosaveName, [&] { ++writes; });
    // A drag: a burst of moves.
    for (int x = 0; x < 30; ++x) c.window().move(100 + x, 80);
    // No events have been processed since the moves, so a write by now could only have come from
    // the move handling itself.
    EXPECT_EQ(writes, 0) << "nothing is written while the window moves";
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return writes > 0; }));
    // Thirty moves lead to a single write, and the saved position is the last one.
    EXPECT_EQ(writes, 1);
    ASSERT_TRUE(MainWindowController::savedFrame(*store));
    EXPECT_EQ(MainWindowController::savedFrame(*store)->topLeft(), c.window().geometry().topLeft());

    // Hidden before it came to rest: written then, not lost.
    c.window().resize(620, 380);
    // No events run between the resize and the count, so this second write must be made by hiding
    // itself.
    c.hideWindow();
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(MainWindowController::savedFrame(*store)->size(), QSize(620, 380));
}

TEST_F(MainWindowControllerTest, ADroppedFolderIsAddedAndSelected) {
    MainWindowController& c = make();
    const auto folder = makeFolder("dropped");
    // Goes through the view's block, the way a drop arrives. The later call to addDroppedFolder()
    // offers the same path directly to the controller.
    c.mainWindowView().addFolder(folder.string());
    ASSERT_EQ(model->directories().value().size(), 1u);
    EXPECT_EQ(model->selectedDirectoryIndex(), 0u);
    c.addDroppedFolder(folder.string());
    EXPECT_EQ(model->directories().value().size(), 1u) << "a saved folder is selected, not added twice";
}

TEST_F(MainWindowControllerTest, TheFirstStatusAppearsAfterTheQuietPeriod) {
    MainWindowController& c = make();
    // Moves the virtual clock past the debounce. The result may still need events to arrive, so
    // the test waits for it; an empty list shows as one column.
    clock.advance(300ms);
    ASSERT_TRUE(waitUntil([&] { return c.mainWindowView().headerView()->searchText.value().empty() &&
                                       grid().columns() == 1 && c.layoutBuildCount() > 0; }));
}

// Puts the real window behind the delegate, with only the model, the shortcut and the window
// supplied. Launching and toggling must therefore work with the other services left empty.
TEST_F(MainWindowControllerTest, TheApplicationOutlivesItsWindowsAndTheDelegateTogglesTheRealWindow) {
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());

    shortcut::FakeShortcutBinder* binder = nullptr;
    AppDelegate::Services s;
    s.defaults = store;
    s.startReporting = [] {};
    s.makeShortcutBinder = [&](std::shared_ptr<defaults::UserDefaults>, std::string, std::function<void()> action) {
        auto b = std::make_unique<shortcut::FakeShortcutBinder>(std::move(action));
        binder = b.get();
        return b;
    };
    s.makeDataSourceHelper = [this] { return std::make_unique<GlimmoraDataSourceHelper>(collaborators()); };
    s.makeSearchWindow = [this](GlimmoraDataSourceHelper& h) {
        MainWindowController::Options options;
        options.defaults = store;
        options.bindings.debounceScheduler = &clock;
        return std::make_unique<MainWindowController>(h, options);
    };
    // A local, so the delegate and its window are destroyed when the test body ends, before the
    // fixture's store and clock.
    AppDelegate delegate(std::move(s));
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.mainWindowController(), nullptr);
    EXPECT_TRUE(delegate.mainWindowController()->isVisible());
    binder->press();
    EXPECT_FALSE(delegate.mainWindowController()->isVisible());
    binder->press();
    EXPECT_TRUE(delegate.mainWindowController()->isVisible());
    // Hiding the last window and then processing events gives Qt the chance to quit, which must
    // not happen.
    delegate.mainWindowController()->hideWindow();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QCoreApplication::closingDown());
}

}  // namespace
}  // namespace glimmora
