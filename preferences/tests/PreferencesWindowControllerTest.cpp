// The controller over a real model with fake panels, an in-memory store, a words cache in
// a temporary folder and a launch-at-login controller over a temporary config folder.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "GlimmoraCore/ImageWordsCache.h"
#include "platform/autostart/RFStartAtLoginController.h"
#include "platform/encoding/PercentEncoding.h"
#include "platform/panels/FakeFolderPanel.h"
#include "preferences/PreferencesAdvancedView.h"
#include "preferences/PreferencesAppearanceView.h"
#include "preferences/PreferencesFoldersView.h"
#include "preferences/PreferencesPreviewView.h"
#include "preferences/PreferencesGeneralView.h"
#include "preferences/PreferencesWindow.h"
#include "preferences/PreferencesWindowController.h"
#include "shell/views/PaddingButton.h"
#include "testsupport/ModelFixture.h"
#include "testsupport/TestApplication.h"

namespace glimmora {
namespace {

namespace fs = std::filesystem;

// Runs the preferences controller between a real window and a real model. A change enters through
// a window callback or a click, reaches the model, the login entry or the screenshot tool's
// settings, and is read back from the content the controller then puts in the window. The order
// matters: a test prepares folders, launches the model if it needs one early, calls open, and only
// then asks for a pane with show. Folder panels answer when the test finishes or cancels them, and
// some results arrive only once the main loop has run.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

// The store, model, helper, temporary folder, main loop and recorded panels come from
// ModelFixture. This class adds what the controller needs besides them.
class PreferencesWindowControllerTest : public testsupport::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // The login controller gets an existing config folder, so writing its entry can succeed.
        // The failure test below swaps in a path where it cannot.
        fs::create_directories(dir.path() / "config");
        login = std::make_unique<autostart::RFStartAtLoginController>(store, dir.path() / "config", "/usr/bin/glimmora");
        cache = std::make_shared<ImageWordsCache>(dir.path() / "cache" / "imageTagCache");
    }
    void TearDown() override {
        // The controller was built on the base fixture's helper and holds a plain pointer to
        // login, so it has to go before the base takes the model apart.
        controller.reset();
        ModelFixture::TearDown();
    }

    // Launches only when the test has not done so, which keeps folders that were added or selected
    // beforehand. Whatever the options read, such as login or cache, must be in its final state
    // before this call.
    PreferencesWindowController& open() {
        if (!helper) launch();
        PreferencesWindowController::Options options;
        options.defaults = store;
        options.startAtLogin = login.get();
        // Reads the member when called instead of copying it now, so a test that resets cache
        // gives the controller a null pointer.
        options.wordsCache = [this] { return cache; };
        options.version = QStringLiteral("9.8.7");
        controller = std::make_unique<PreferencesWindowController>(*helper, std::move(options));
        return *controller;
    }
    PreferencesWindow& window() { return controller->window(); }
    // Switches the window to a pane and returns it with its real type. The identifier and the type
    // must belong together, since the cast gives null for another class. Tests ask again after
    // each switch instead of keeping the old reference.
    template <class Pane>
    Pane& show(const char* identifier) {
        window().viewSelected(identifier);
        auto* pane = qobject_cast<Pane*>(window().pane());
        EXPECT_NE(pane, nullptr);
        return *pane;
    }
    // Needs a window that already has content. It returns a reference to the current content, so a
    // before-and-after comparison must first copy it.
    const PreferencesContent& content() { return *window().content(); }

    // Declared ahead of controller and therefore destroyed after it, since the controller's
    // options hold only a raw pointer to it.
    std::unique_ptr<autostart::RFStartAtLoginController> login;
    std::shared_ptr<ImageWordsCache> cache;
    std::unique_ptr<PreferencesWindowController> controller;
};

TEST_F(PreferencesWindowControllerTest, StartsOnGeneralFilledFromTheModel) {
    open();
    EXPECT_EQ(window().windowTitle(), "Preferences");
    EXPECT_EQ(window().selectedItem(), PreferencesToolbar::general);
    // Asserted because content() dereferences this on the next line.
    ASSERT_TRUE(window().content());
    // The content says hide where the model says show: the entry is off at first, so hideInDock
    // starts true.
    EXPECT_TRUE(content().generalContent.hideInDock);
    EXPECT_FALSE(content().generalContent.checksForUpdates);
    EXPECT_FALSE(content().generalContent.startAtLogin);
    EXPECT_EQ(content().appearanceContent, (PreferencesAppearanceContent{WindowStyle::expanded, 3}));
    // With no folder chosen, the content equals a default one: no location and two empty lists.
    EXPECT_EQ(content().foldersContent, PreferencesFolderViewContent{});
    EXPECT_EQ(content().advancedContent.size, 0);
    EXPECT_EQ(content().advancedContent.speed, IndexSpeed::standard);
    EXPECT_EQ(content().advancedContent.location, screencapture::defaultScreenshotFolder());
    // No save setting of the screenshot tool is known here, so the default folder is only where
    // the app looks, not where shots are known to be saved.
    EXPECT_FALSE(content().advancedContent.locationIsSaveLocation);
    EXPECT_TRUE(content().advancedContent.showPreviews);
    auto& general = *qobject_cast<PreferencesGeneralView*>(window().pane());
    EXPECT_EQ(general.versionLabel()->text(), "Currently using Glimmora v9.8.7");
}

TEST_F(PreferencesWindowControllerTest, TheCallbacksChangeTheModelAndTheContentFollows) {
    open();
    // Reads the model directly, so each step can check the stored value as well as the content
    // shown from it.
    PreferencesDataSource& preferences = model->preferencesDataSource();

    window().showInDock(true);
    EXPECT_TRUE(preferences.showInDock());
    // Inverted on the way back: showInDock true in the model appears as hideInDock false.
    EXPECT_FALSE(content().generalContent.hideInDock);
    window().showInDock(false);
    EXPECT_TRUE(content().generalContent.hideInDock);

    window().startAtLogin(true);
    EXPECT_TRUE(login->hasStartAtLogin());
    // Checks the file on disk beside the controller's own answer, because the entry file is what
    // the desktop reads at login. Turning the setting off must delete it.
    EXPECT_TRUE(fs::exists(login->entryPath()));
    EXPECT_TRUE(content().generalContent.startAtLogin);
    window().startAtLogin(false);
    EXPECT_FALSE(fs::exists(login->entryPath()));
    EXPECT_FALSE(content().generalContent.startAtLogin);

    window().checksForUpdates(true);  // there is no updater: nothing to turn on
    EXPECT_FALSE(content().generalContent.checksForUpdates);

    window().setStyle(WindowStyle::minimal);
    EXPECT_EQ(preferences.windowStyle.value(), WindowStyle::minimal);
    EXPECT_EQ(content().appearanceContent.windowStyle, WindowStyle::minimal);

    window().setSpeed(IndexSpeed::fast);
    EXPECT_EQ(preferences.indexSpeed(), IndexSpeed::fast);
    EXPECT_EQ(content().advancedContent.speed, IndexSpeed::fast);

    window().showPreviews(false);
    // This setting goes to the screenshot tool's own settings, not to the app's store, and is kept
    // as a boolean value.
    EXPECT_EQ(toolSettings->value(screencapture::kShowThumbnailKey), defaults::Value::boolean(false));
    EXPECT_FALSE(content().advancedContent.showPreviews);
}

TEST_F(PreferencesWindowControllerTest, ColumnsAreStoredClamped) {
    open();
    struct Case {
        std::int64_t chosen;
        std::int64_t stored;
    };
    // Choices are held to 2 through 6 before they are stored: 1 and 0 become 2, 7 becomes 6, and 4
    // passes unchanged. INT64_MIN checks that the limit is applied to the full 64-bit value.
    for (const Case& c : {Case{1, 2}, Case{7, 6}, Case{4, 4}, Case{0, 2}, Case{INT_MIN, 2}, Case{INT_MAX, 6},
                          Case{INT64_MIN, 2}, Case{2, 2}, Case{6, 6}}) {
        window().setColumns(c.chosen);
        // The raw value is what the store holds, so this proves the limit applies on writing and
        // not merely when reading back.
        EXPECT_EQ(model->preferencesDataSource().rawNumberOfColumns(), c.stored) << c.chosen;
        EXPECT_EQ(content().appearanceContent.numberOfColumns, c.stored) << c.chosen;
    }
    auto& appearance = show<PreferencesAppearanceView>("appearance");
    // The last case in the loop stored 6, hence six tiles.
    EXPECT_EQ(appearance.previewView()->tiles().size(), 6u);
}

TEST_F(PreferencesWindowControllerTest, AChangeSurvivesASwitchAway) {
    open();
    auto& appearance = show<PreferencesAppearanceView>("appearance");
    appearance.segment(1)->click();
    // Emitting the signal does not move the box itself. The index 3 seen after coming back must
    // therefore come from the stored 3 + 2 = 5 columns.
    emit appearance.columnsButton()->activated(3);  // 5 columns
    show<PreferencesFoldersView>("folders");
    // Fetched anew after the switch, so the checks read a pane filled from the current content.
    auto& again = show<PreferencesAppearanceView>("appearance");
    EXPECT_TRUE(again.segment(1)->isChecked());
    EXPECT_EQ(again.columnsButton()->currentIndex(), 3);
    EXPECT_EQ(again.previewView()->tiles().size(), 5u);

    auto& advanced = show<PreferencesAdvancedView>("advanced");
    advanced.fastButton()->click();
    show<PreferencesGeneralView>("general");
    EXPECT_TRUE(show<PreferencesAdvancedView>("advanced").fastButton()->isChecked());
}

TEST_F(PreferencesWindowControllerTest, AFailedLaunchAtLoginChangeDoesNotStayTicked) {
    // The autostart folder cannot be made: a file stands where it would go.
    std::ofstream(dir.path() / "blocked");
    // Replaced before open(), because the controller keeps the pointer it is given there.
    login = std::make_unique<autostart::RFStartAtLoginController>(store, dir.path() / "blocked", "/usr/bin/glimmora");
    open();
    auto& general = *qobject_cast<PreferencesGeneralView*>(window().pane());
    // The click ticks the box at once, before the change is tried. Only the refresh after the
    // failure can clear it again.
    general.launchAtLoginCheck()->click();
    EXPECT_FALSE(login->hasStartAtLogin());
    EXPECT_FALSE(general.launchAtLoginCheck()->isChecked());
}

TEST_F(PreferencesWindowControllerTest, AddingAFolderChosenSelectsAndShowsIt) {
    // The space in the name matters: the row must show "My Shots" and not an encoded form of it.
    const auto shots = makeFolder("My Shots");
    open();
    auto& folders = show<PreferencesFoldersView>("folders");
    EXPECT_EQ(folders.locationLabel()->text(), "No folder selected");
    // This only opens the panel. Nothing is added until the test answers it.
    folders.plusButton()->click();
    ASSERT_EQ(panelsMade.size(), 1u);
    ASSERT_TRUE(panelsMade[0]->finish(shots.string()));
    ASSERT_EQ(model->directories().value().size(), 1u);
    EXPECT_EQ(model->selectedDirectoryIndex(), 0u);
    EXPECT_EQ(folders.locationLabel()->text().toStdString(), shots.string());
    ASSERT_EQ(folders.table()->model()->rowCount(), 1);
    EXPECT_EQ(folders.table()->model()->index(0, 0).data().toString(), "My Shots");
}

TEST_F(PreferencesWindowControllerTest, CancellingTheAddPanelSelectsNothingButRefreshes) {
    const auto a = makeFolder("a");
    launch();
    // Selected before the window opens, so there is a selection the cancelled panel could wrongly
    // change.
    select(a);
    open();
    auto& folders = show<PreferencesFoldersView>("folders");
    // Something else changed the list meanwhile; the cancelled panel's refresh shows it.
    const auto b = makeFolder("b");
    model->addDirectory(b.string());
    // A folder added straight to the model does not reach an open pane by itself, so the row count
    // is still 1.
    EXPECT_EQ(folders.table()->model()->rowCount(), 1);
    folders.plusButton()->click();
    ASSERT_TRUE(panelsMade.back()->cancel());
    EXPECT_EQ(model->selectedDirectoryIndex(), 0u);
    // Cancelling adds nothing, but its completion still refreshes the content: a and b now make
    // two rows.
    EXPECT_EQ(folders.table()->model()->rowCount(), 2);
}

TEST_F(PreferencesWindowControllerTest, ASecondAddWhileThePanelIsOpenBringsItForward) {
    const auto a = makeFolder("a");
    open();
    auto& folders = show<PreferencesFoldersView>("folders");
    folders.plusButton()->click();
    folders.plusButton()->click();
    ASSERT_EQ(panelsMade.size(), 1u);
    // The second click reuses the open panel: it was opened once and brought to the front once. A
    // second panel could add a folder twice.
    EXPECT_EQ(panelsMade[0]->openCount(), 1u);
    EXPECT_EQ(panelsMade[0]->bringToFrontCount(), 1);
    ASSERT_TRUE(panelsMade[0]->finish(a.string()));
    EXPECT_EQ(model->directories().value().size(), 1u);
    EXPECT_EQ(folders.table()->model()->rowCount(), 1);
}

TEST_F(PreferencesWindowControllerTest, RemovingAndSwitchingFoldersByRow) {
    const auto a = makeFolder("a");
    const auto b = makeFolder("b");
    const auto c = makeFolder("c");
    launch();
    select(a);
    model->addDirectory(b.string());
    model->addDirectory(c.string());
    // Rows follow the order of adding: a is 0, b is 1 and c is 2.
    open();
    auto& folders = show<PreferencesFoldersView>("folders");
    // ClearAndSelect drops the earlier pick, so each button press sees exactly one row.
    auto pick = [&](int row) {
        folders.table()->selectionModel()->select(folders.table()->model()->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    pick(2);
    folders.selectButton()->click();
    EXPECT_EQ(model->selectedDirectoryIndex(), 2u);
    EXPECT_EQ(folders.locationLabel()->text().toStdString(), c.string());

    pick(0);
    folders.minusButton()->click();
    ASSERT_EQ(model->directories().value().size(), 2u);
    EXPECT_EQ(folders.table()->model()->rowCount(), 2);
    // Removing row 0 moves c from index 2 to 1. The selection follows the folder, not the number.
    EXPECT_EQ(model->selectedDirectoryIndex(), 1u);  // c stays selected
}

TEST_F(PreferencesWindowControllerTest, StaleRowsAndEmptySetsDoNothing) {
    const auto a = makeFolder("a");
    launch();
    select(a);
    open();
    // Kept to compare identity later: selecting the same folder again could replace this source
    // even though the content looked equal.
    const auto watched = model->selectedDataSource();
    const auto before = content();
    window().updateSelectedFolder(5);
    window().removeFolders({});
    // With a single folder both rows lie past the end of the list, as they could if the list
    // shrank after the pane was filled.
    window().removeFolders({3, 9});
    EXPECT_EQ(model->directories().value().size(), 1u);
    // Nothing was selected again: the same folder source still watches.
    EXPECT_EQ(model->selectedDataSource(), watched);
    EXPECT_EQ(content(), before);
}

TEST_F(PreferencesWindowControllerTest, FoldersThatAreAwayAreListedAndRemovable) {
    const auto away = makeFolder("away");
    const auto here = makeFolder("here");
    launch();
    // Added while it still exists. It is moved away only afterwards, and the second launch then
    // finds its stored path missing.
    model->addDirectory(away.string());
    select(here);
    fs::rename(away, dir.path() / "elsewhere");
    launch();  // a new launch: the folder that is away is kept aside
    open();
    EXPECT_EQ(content().foldersContent.folders, std::vector<std::string>{"here"});
    EXPECT_EQ(content().foldersContent.unavailableFolders, std::vector<std::string>{"away"});
    auto& folders = show<PreferencesFoldersView>("folders");
    // One reachable folder and one unavailable one, so the unavailable one is row 1.
    ASSERT_EQ(folders.table()->model()->rowCount(), 2);
    EXPECT_EQ(folders.table()->model()->index(1, 0).data().toString(), "away (unavailable)");
    window().updateSelectedFolder(1);  // cannot be watched: nothing happens
    EXPECT_EQ(model->selectedDirectoryIndex(), 0u);
    folders.table()->selectionModel()->select(folders.table()->model()->index(1, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    folders.minusButton()->click();
    // Row 1 minus the one reachable folder gives entry 0 of the unavailable list. The folder still
    // present must be left alone.
    EXPECT_TRUE(model->unavailableDirectoryPaths().empty());
    EXPECT_EQ(folders.table()->model()->rowCount(), 1);
    EXPECT_EQ(model->directories().value().size(), 1u);
}

TEST_F(PreferencesWindowControllerTest, TheClearedCacheIsShownOnlyAfterItsCompletion) {
    cache->writeToCache("/x.png2020-01-02 03:04:05 +0000", {"some", "words"});
    // Waits for the write to finish, so that the size read when the window opens already includes
    // it.
    cache->waitUntilIdle();
    // Without a size above zero, the later change to "Zero KB" would prove nothing.
    ASSERT_GT(cache->cacheSize(), 0);
    open();
    auto& advanced = show<PreferencesAdvancedView>("advanced");
    EXPECT_NE(advanced.sizeLabel()->text(), "Zero KB of cached data");
    const QString before = advanced.sizeLabel()->text();
    advanced.clearButton()->click();
    EXPECT_EQ(advanced.sizeLabel()->text(), before);  // the completion has not come yet
    // Keeps waiting until the completion has arrived and refreshed the label. A single check right
    // after the click would come too early.
    ASSERT_TRUE(waitUntil([&] { return advanced.sizeLabel()->text() == "Zero KB of cached data"; }));
    EXPECT_FALSE(fs::exists(cache->cacheFile()));
}

TEST_F(PreferencesWindowControllerTest, NoWordsCacheReadsZeroAndClearingDoesNothing) {
    // Done before open(), so the controller finds no cache from its first reading on.
    cache.reset();
    open();
    EXPECT_EQ(content().advancedContent.size, 0);
    // A copy, because content() returns a reference and would otherwise be compared with itself.
    const auto before = content();
    window().clearCachedData();
    EXPECT_EQ(content(), before);
}

TEST_F(PreferencesWindowControllerTest, ChoosingAScreenshotFolderRefreshesOnlyWhenChosen) {
    const auto shots = makeFolder("saved");
    open();
    auto& advanced = show<PreferencesAdvancedView>("advanced");
    advanced.locationButton()->click();
    ASSERT_EQ(panelsMade.size(), 1u);
    ASSERT_TRUE(panelsMade[0]->cancel());
    // Gives a late result the chance to arrive, so the unchanged location below is not just a
    // matter of looking too soon.
    mainLoop.drain();
    EXPECT_EQ(content().advancedContent.location, screencapture::defaultScreenshotFolder());

    advanced.locationButton()->click();
    // Each new opening after the last panel was answered makes another one, so the second answer
    // goes to index 1.
    ASSERT_TRUE(panelsMade[1]->finish(shots.string()));
    ASSERT_TRUE(waitUntil([&] { return content().advancedContent.location == shots.string(); }));
    EXPECT_EQ(advanced.locationLabel()->toolTip().toStdString(), "Glimmora looks for new screenshots in " + shots.string());

    // Where the desktop's screenshot tool has its own setting, the place is known.
    toolFolder->hasSetting = true;
    advanced.locationButton()->click();
    ASSERT_TRUE(panelsMade[2]->finish(shots.string()));
    // The chosen folder is the same as before, so only the flag can show that this round has
    // finished.
    ASSERT_TRUE(waitUntil([&] { return content().advancedContent.locationIsSaveLocation; }));
    // Exactly one entry: the choice made while the tool had no setting was not written to the
    // tool.
    EXPECT_EQ(toolFolder->writes, std::vector<std::string>{shots.string()});
    EXPECT_EQ(advanced.locationLabel()->toolTip().toStdString(), "Your screenshots are being saved to " + shots.string());
}

TEST_F(PreferencesWindowControllerTest, ACompletionAfterTheControllerIsGoneDoesNothing) {
    const auto a = makeFolder("a");
    open();
    window().addFolder();
    // The panel stays alive in panelsMade with its completion pending, so answering it now calls
    // back after the controller is gone.
    controller.reset();
    ASSERT_TRUE(panelsMade[0]->finish(a.string()));
    // The late answer must neither select the folder nor touch the controller.
    EXPECT_FALSE(model->selectedDirectoryIndex());
}

TEST(PreferencesDisplayNames, LastComponentPercentDecoded) {
    struct Case {
        const char* path;
        const char* name;
    };
    // Trailing slashes are dropped before the last part is taken, so "/home//" gives "home", while
    // "/" has no part and stays itself. Decoding happens once: "50%25" becomes "50%". A name that
    // cannot be decoded stays whole, either because its digits are not hex ("%zz") or because its
    // bytes are not UTF-8 ("%FF"). Three valid bytes, E2 82 AC, make the euro sign.
    const Case cases[] = {
        {"/home/a/My%20Folder/", "My Folder"},  {"/home/a/My%20Folder", "My Folder"}, {"/srv/50%25", "50%"},
        {"/srv/%zz", "%zz"},                    {"/srv/%E2%82%AC", "\u20ac"},         {"/srv/%FF", "%FF"},
        {"/", "/"},                             {"/home//", "home"},                  {"relative", "relative"},
    };
    for (const Case& c : cases) EXPECT_EQ(PreferencesWindowController::folderDisplayName(c.path), c.name) << c.path;
}

TEST(PreferencesDisplayNames, TheSelectedPathIsShownDecodedOrAsItStands) {
    // Here the entire path is decoded, not just its last part, and a path that cannot be decoded
    // comes back unchanged.
    EXPECT_EQ(PreferencesWindowController::displayedPath("/home/a/My%20Shots"), "/home/a/My Shots");
    EXPECT_EQ(PreferencesWindowController::displayedPath("/home/a/%zz"), "/home/a/%zz");
}

TEST_F(PreferencesWindowControllerTest, AnUndecodableSelectedPathIsShownRawNotAsNoFolder) {
    // A folder name that is not UTF-8: its path text does not decode.
    const auto odd = makeFolder("shots-\xff");
    launch();
    select(odd);
    open();
    const std::string raw = percentEncodePath(odd.string());
    // Confirms the premise: if this text could be decoded, the checks below would not reach the
    // fallback.
    ASSERT_FALSE(percentDecode(raw));
    EXPECT_EQ(content().foldersContent.currentLocation, raw);
    // The byte FF is written as %FF in the stored path, and the row shows that encoded form
    // because it has no readable one.
    EXPECT_EQ(content().foldersContent.folders, std::vector<std::string>{"shots-%FF"});
    auto& folders = show<PreferencesFoldersView>("folders");
    EXPECT_NE(folders.locationLabel()->text(), "No folder selected");
}

TEST_F(PreferencesWindowControllerTest, TheFrameIsSavedAndItsPlaceRestored) {
    open();
    window().show();
    // Moved after being shown, so the position belongs to a window that is on screen.
    window().move(40, 60);
    // Lets the pending move events through before the saved frame is read.
    QCoreApplication::processEvents();
    const auto saved = store->stringForKey(PreferencesWindowController::kFrameAutosaveName);
    ASSERT_TRUE(saved);
    // The first window is gone before the second is built, so the position can only come from the
    // store they share.
    controller.reset();
    open();
    EXPECT_EQ(window().pos(), QPoint(40, 60));
}

}  // namespace
}  // namespace glimmora
