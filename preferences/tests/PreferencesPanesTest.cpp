// The four panes on their own: texts, what each control reports, what applying content
// shows, and that every child stays inside the pane.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "platform/defaults/UserDefaults.h"
#include "platform/shortcut/ShortcutDefaults.h"
#include "platform/shortcut/ShortcutRecorder.h"
#include "preferences/ByteCountText.h"
#include "preferences/PreferencesAdvancedView.h"
#include "preferences/PreferencesAppearanceView.h"
#include "preferences/PreferencesFoldersView.h"
#include "preferences/PreferencesGeneralView.h"
#include "preferences/PreferencesPreviewView.h"
#include "shell/views/PaddingButton.h"
#include "testsupport/TestApplication.h"

namespace glimmora {
namespace {

// Builds each preferences pane alone, with no window or controller, and checks the traffic in both
// directions. Content goes in through applyContent or setContent and must change what the widgets
// show without causing a report. Clicks and emitted signals come back out through the pane's
// callback members, which the tests fill with lambdas that count or record. Those lambdas must be
// assigned before the step they observe. The size text is checked as a plain function at the end.
// Widgets need an application object first, so it is installed from this constant's initializer
// instead of in a test body.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

// Every descendant of pane, shown or not, lies inside the pane's rectangle.
void expectChildrenInside(const QWidget& pane, const char* what) {
    // The pane's own coordinates start at 0,0 wherever it stands on screen. QRect::contains lets
    // edges touch, so a child flush with the border passes.
    const QRect bounds(QPoint(0, 0), pane.size());
    // findChildren goes down the whole tree, so nested widgets such as a table's viewport are
    // measured too, not just direct children.
    for (const QWidget* child : pane.findChildren<QWidget*>()) {
        // A widget that is a window of its own, such as a combo box's popup, is placed in screen
        // coordinates, so comparing it with the pane would mean nothing.
        if (child->isWindow()) continue;
        // A child's pos() is relative to its direct parent, so a nested child has to be mapped up
        // to the pane first. mapTo needs the pane to be an ancestor, which findChildren
        // guarantees.
        const QRect inPane(child->mapTo(&pane, QPoint(0, 0)), child->size());
        // EXPECT instead of ASSERT lets one run name every child that sticks out. A 0x0 child
        // fails as well, because QRect::contains refuses a null rectangle.
        EXPECT_TRUE(bounds.contains(inPane)) << what << ": " << child->metaObject()->className() << " "
                                             << child->objectName().toStdString() << " at " << inPane.x() << ","
                                             << inPane.y() << " " << inPane.width() << "x" << inPane.height();
    }
}

// Reads text() as it was set on each label, hidden ones included. The order follows the object
// tree, so callers should not rely on it.
std::vector<QString> labelTexts(const QWidget& pane) {
    std::vector<QString> texts;
    for (const QLabel* label : pane.findChildren<QLabel*>()) texts.push_back(label->text());
    return texts;
}

// The whole text must match: a label that merely contains the wanted words does not count.
bool hasLabel(const QWidget& pane, const QString& text) {
    for (const QString& t : labelTexts(pane)) {
        if (t == text) return true;
    }
    return false;
}

// Counts every report of a pane.
struct Reports {
    int count = 0;
    void operator()() { ++count; }
};

// Each call makes a fresh in-memory store, so two panes in one test share neither a shortcut nor a
// setting.
PreferencesGeneralView::Options generalOptions() {
    PreferencesGeneralView::Options options;
    options.defaults = defaults::UserDefaults::inMemory();
    // Registered before any pane is built on these options, so the recorder has a sequence to show
    // although nothing has been recorded in the store.
    shortcut::registerDefaultShortcut(*options.defaults);
    options.version = QStringLiteral("1.2.3");
    return options;
}

// ---------------------------------------------------------------------------------------
// General

TEST(PreferencesGeneralView, TextsVersionAndTheRecorderBoundToTheShortcutKey) {
    PreferencesGeneralView pane(generalOptions());
    // Measured without showing the pane: the size comes from the pane itself, not from a window's
    // layout.
    EXPECT_EQ(pane.size(), QSize(480, 325));
    for (const char* text : {"Launch behavior:", "Keyboard shortcut:", "Use this shortcut to hide and show Glimmora",
                             "Glimmora Updates:", "Currently using Glimmora v1.2.3"}) {
        EXPECT_TRUE(hasLabel(pane, QString::fromUtf8(text))) << text;
    }
    EXPECT_EQ(pane.launchAtLoginCheck()->text(), "Launch Glimmora at login");
    EXPECT_EQ(pane.hideInDockCheck()->text(), "Hide Glimmora in the taskbar");
    EXPECT_EQ(pane.checkForUpdatesButton()->text(), "Check for updates");
    EXPECT_EQ(pane.checkForUpdatesButton()->padding(), 20);
    EXPECT_EQ(pane.automaticallyCheckForUpdatesCheck()->text(), "Automatically download updates");
    EXPECT_EQ(pane.shortcutView()->size(), QSize(200, 19));
    // PortableText spells the keys the same way on each platform and in each language, which
    // NativeText would not.
    EXPECT_EQ(pane.shortcutView()->keySequence().toString(QKeySequence::PortableText), "Ctrl+Alt+S");
    // A click starts a recording; opening the pane (or tabbing through it) does not.
    EXPECT_EQ(pane.shortcutView()->focusPolicy(), Qt::ClickFocus);
}

TEST(PreferencesGeneralView, NoVersionEndsTheLineAtV) {
    auto options = generalOptions();
    // An empty version is not replaced by other words. The fixed text simply ends after its "v".
    options.version.clear();
    PreferencesGeneralView pane(options);
    EXPECT_EQ(pane.versionLabel()->text(), "Currently using Glimmora v");
}

TEST(PreferencesGeneralView, TheUpdateControlsAreDisabledAndSayWhy) {
    PreferencesGeneralView pane(generalOptions());
    // The two controls have different classes, so the vector type is spelled out to bring both to
    // QWidget pointers.
    for (QWidget* control : std::vector<QWidget*>{pane.checkForUpdatesButton(), pane.automaticallyCheckForUpdatesCheck()}) {
        EXPECT_FALSE(control->isEnabled());
        EXPECT_EQ(control->toolTip(), "Updates come through your system's package manager.");
    }
    int reports = 0;
    // Only the checkbox has a callback to watch here. Mouse events sent to a disabled button do
    // not toggle or click it, so the count has to stay at 0.
    pane.checksForUpdates = [&](bool) { ++reports; };
    QTest::mouseClick(pane.automaticallyCheckForUpdatesCheck(), Qt::LeftButton);
    QTest::mouseClick(pane.checkForUpdatesButton(), Qt::LeftButton);
    EXPECT_EQ(reports, 0);
}

TEST(PreferencesGeneralView, TheCheckboxesReportWhatThePersonChose) {
    PreferencesGeneralView pane(generalOptions());
    // Both callbacks write into one list with a name beside the value, so the comparison covers
    // the order between them and not just each one's values.
    std::vector<std::pair<std::string, bool>> reports;
    pane.showInDock = [&](bool v) { reports.emplace_back("showInDock", v); };
    pane.startAtLogin = [&](bool v) { reports.emplace_back("startAtLogin", v); };
    // The hide box starts ticked and the launch box starts clear, which settles what the first
    // click on each must report.
    pane.applyContent({true, false, false});

    pane.hideInDockCheck()->click();  // off: the taskbar entry comes back
    pane.hideInDockCheck()->click();  // on again
    pane.launchAtLoginCheck()->click();
    // The box says hide while the callback says show, so the value is inverted on the way out.
    // Click one clears the box and reports showInDock true; click two ticks it and reports false.
    // The launch box passes its state straight through: clear to ticked reports true.
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, bool>>{
                           {"showInDock", true}, {"showInDock", false}, {"startAtLogin", true}}));

    // Without applyContent the hide box starts clear, so one click leaves it ticked. The pane has
    // to cope with a callback that was not set.
    PreferencesGeneralView silent(generalOptions());
    silent.hideInDockCheck()->click();  // no callbacks set: only the box changes
    EXPECT_TRUE(silent.hideInDockCheck()->isChecked());
}

TEST(PreferencesGeneralView, ApplyingContentTicksTheBoxesAndReportsNothing) {
    PreferencesGeneralView pane(generalOptions());
    // In Qt, setChecked from code emits toggled but not clicked. A pane that reported on toggled
    // without blocking signals would raise this count, and in a real window each refresh would
    // then come back as a change by the person.
    int reports = 0;
    pane.showInDock = [&](bool) { ++reports; };
    pane.checksForUpdates = [&](bool) { ++reports; };
    pane.startAtLogin = [&](bool) { ++reports; };
    // The shortcut and the version are not part of the content, so they are noted first and must
    // read the same after three rounds of applying it.
    const QString recorderBefore = pane.shortcutView()->keySequence().toString(QKeySequence::PortableText);
    const QString versionBefore = pane.versionLabel()->text();
    // All on, all off, then a mix. The second row proves that boxes are cleared as well as ticked,
    // and the third that they do not simply move together.
    for (const PreferencesGeneralContent& content :
         {PreferencesGeneralContent{true, true, true}, PreferencesGeneralContent{false, false, false},
          PreferencesGeneralContent{true, false, true}}) {
        pane.applyContent(content);
        EXPECT_EQ(pane.hideInDockCheck()->isChecked(), content.hideInDock);
        EXPECT_EQ(pane.automaticallyCheckForUpdatesCheck()->isChecked(), content.checksForUpdates);
        EXPECT_EQ(pane.launchAtLoginCheck()->isChecked(), content.startAtLogin);
    }
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(pane.shortcutView()->keySequence().toString(QKeySequence::PortableText), recorderBefore);
    EXPECT_EQ(pane.versionLabel()->text(), versionBefore);
}

// ---------------------------------------------------------------------------------------
// Appearance

TEST(PreferencesAppearanceView, SegmentsAndColumnItems) {
    PreferencesAppearanceView pane;
    EXPECT_EQ(pane.size(), QSize(480, 300));
    EXPECT_TRUE(hasLabel(pane, "Theme"));
    EXPECT_TRUE(hasLabel(pane, "Style:"));
    EXPECT_TRUE(hasLabel(pane, "Number of columns:"));
    EXPECT_EQ(pane.segment(0)->text(), "Default");
    EXPECT_EQ(pane.segment(1)->text(), "Minimal");
    // Exclusive means that checking one segment clears the other, so exactly one style can show as
    // chosen.
    EXPECT_TRUE(pane.styleControl()->exclusive());
    // ASSERT stops here on a wrong count, since the loop below reads items by index.
    ASSERT_EQ(pane.columnsButton()->count(), 5);
    // The item index is the column count minus 2: index 0 reads "2 columns" and index 4 reads "6
    // columns". The other tests in this group rely on the same offset.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pane.columnsButton()->itemText(i), QStringLiteral("%1 columns").arg(i + 2));
}

TEST(PreferencesAppearanceView, ChoicesReportStyleAndCount) {
    PreferencesAppearanceView pane;
    std::vector<WindowStyle> styles;
    std::vector<std::int64_t> counts;
    pane.setStyle = [&](WindowStyle s) { styles.push_back(s); };
    pane.setColumns = [&](std::int64_t n) { counts.push_back(n); };
    pane.segment(1)->click();
    pane.segment(0)->click();
    // The segment labelled "Default" stands for WindowStyle::expanded, so the label and the enum
    // name differ on purpose in this expectation.
    EXPECT_EQ(styles, (std::vector<WindowStyle>{WindowStyle::minimal, WindowStyle::expanded}));
    // activated is the signal Qt sends when a person picks an item; setting the index from code
    // does not send it. Emitting it by hand leaves currentIndex alone, so the pane must use the
    // index in the signal: 0 gives 2 columns and 4 gives 6.
    emit pane.columnsButton()->activated(0);
    emit pane.columnsButton()->activated(4);
    EXPECT_EQ(counts, (std::vector<std::int64_t>{2, 6}));
}

TEST(PreferencesAppearanceView, ApplyingContentSelectsShowsTilesAndReportsNothing) {
    PreferencesAppearanceView pane;
    int reports = 0;
    pane.setStyle = [&](WindowStyle) { ++reports; };
    pane.setColumns = [&](std::int64_t) { ++reports; };

    pane.applyContent({WindowStyle::minimal, 4});
    EXPECT_TRUE(pane.segment(1)->isChecked());
    EXPECT_FALSE(pane.segment(0)->isChecked());
    // Four columns select index 4 - 2 = 2.
    EXPECT_EQ(pane.columnsButton()->currentIndex(), 2);
    // One tile per column. The count is asserted first so that the loop below cannot pass over an
    // empty list.
    ASSERT_EQ(pane.previewView()->tiles().size(), 4u);
    for (QWidget* tile : pane.previewView()->tiles()) EXPECT_EQ(tile->width(), tile->height());

    pane.applyContent({WindowStyle::expanded, 6});
    EXPECT_TRUE(pane.segment(0)->isChecked());
    // Kept as a number instead of a tile pointer, because the next applyContent changes the set of
    // tiles.
    const int sixWide = pane.previewView()->tiles().front()->width();
    pane.applyContent({WindowStyle::expanded, 2});
    ASSERT_EQ(pane.previewView()->tiles().size(), 2u);
    // The preview shares its width among the tiles, so two columns must give wider tiles than six.
    EXPECT_GT(pane.previewView()->tiles().front()->width(), sixWide);
    EXPECT_EQ(reports, 0);
}

TEST(PreferencesAppearanceView, StoredCountsOutsideTheRangeShowAtMostSixTilesAndSelectNothing) {
    // tiles is the stored count held to 0 through 6, and item is the stored count minus 2, or -1
    // (no current item in a QComboBox) when the menu has no such count. The two limits differ at
    // the low end: a stored 1 shows one tile but selects nothing, because the menu starts at 2.
    struct Case {
        std::int64_t stored;
        std::size_t tiles;
        int item;
    };
    // The extremes guard the arithmetic. INT64_MAX cut down to a 32-bit int would become -1 and
    // show no tiles instead of 6, and INT_MIN - 2 would overflow an int. 2000000000 fits in an
    // int, so only the limit of 6 keeps it from asking for that many widgets.
    const Case cases[] = {{0, 0, -1},         {1, 1, -1},       {9, 6, -1},          {2000000000, 6, -1},
                          {-3, 0, -1},        {INT_MIN, 0, -1}, {INT64_MAX, 6, -1},  {2, 2, 0},
                          {6, 6, 4}};
    for (const Case& c : cases) {
        // A new pane for each row, so a selection left by an earlier count cannot hide a missing
        // reset to -1.
        PreferencesAppearanceView pane;
        pane.applyContent({WindowStyle::expanded, c.stored});
        EXPECT_EQ(pane.previewView()->tiles().size(), c.tiles) << c.stored;
        EXPECT_EQ(pane.columnsButton()->currentIndex(), c.item) << c.stored;
        expectChildrenInside(pane, "appearance");
    }
}

// ---------------------------------------------------------------------------------------
// Folders

PreferencesFolderViewContent threeFolders() {
    // The fields are the location as a full path, then the names of reachable folders, then the
    // unavailable ones, here none. The table shows names; only the location label shows a path.
    return {"/home/a/Pictures/Screenshots", {"Screenshots", "Desktop", "Shots"}, {}};
}

// Replaces the selection with the given rows, adding them one at a time in the order listed.
// Without the clear, rows from an earlier call would stay selected and be reported too.
void selectRows(QTableView& table, const std::vector<int>& rows) {
    table.selectionModel()->clearSelection();
    for (int row : rows) {
        // Rows widens the single index to its whole row, so the row counts in selectedRows.
        table.selectionModel()->select(table.model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

TEST(PreferencesFoldersView, TextsAndAnEmptyTableBeforeContent) {
    PreferencesFoldersView pane;
    EXPECT_EQ(pane.size(), QSize(480, 295));
    EXPECT_TRUE(hasLabel(pane, "These are the folders Glimmora currently has access to:"));
    EXPECT_TRUE(hasLabel(pane, "This is the folder where Glimmora looks for images:"));
    // Before any content the label is blank. The words "No folder selected" appear only once
    // content without a location has been set.
    EXPECT_EQ(pane.locationLabel()->text(), "");
    EXPECT_EQ(pane.table()->model()->rowCount(), 0);
    EXPECT_EQ(pane.table()->model()->headerData(0, Qt::Horizontal).toString(), "Folders");
    EXPECT_EQ(pane.table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(pane.table()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(pane.selectButton()->text(), "Update selected folder");
    EXPECT_EQ(pane.selectButton()->padding(), 10);
    EXPECT_FALSE(pane.plusButton()->icon().isNull());
    EXPECT_FALSE(pane.minusButton()->icon().isNull());
}

TEST(PreferencesFoldersView, ContentShowsTheLocationAndOneRowPerFolder) {
    PreferencesFoldersView pane;
    pane.setContent(threeFolders());
    EXPECT_EQ(pane.locationLabel()->text(), "/home/a/Pictures/Screenshots");
    ASSERT_EQ(pane.table()->model()->rowCount(), 3);
    EXPECT_EQ(pane.table()->model()->index(2, 0).data().toString(), "Shots");

    // A second setContent replaces the rows instead of adding to them: three become one. nullopt
    // is what turns the location into words.
    pane.setContent(PreferencesFolderViewContent{std::nullopt, {"Only"}, {}});
    EXPECT_EQ(pane.locationLabel()->text(), "No folder selected");
    EXPECT_EQ(pane.table()->model()->rowCount(), 1);
}

TEST(PreferencesFoldersView, ALongLocationIsElidedInTheMiddleWithTheWholePathAsTooltip) {
    PreferencesFoldersView pane;
    // 8 + 300 + 12 = 320 characters, far more than a pane 480 pixels wide can show on one line, so
    // elision has to happen.
    const std::string path = "/home/a/" + std::string(300, 'x') + "/Screenshots";
    pane.setContent(PreferencesFolderViewContent{path, {"Screenshots"}, {}});
    EXPECT_TRUE(pane.locationLabel()->text().contains(QChar(0x2026)));
    // The last folder is the part people recognise, so the cut must leave the end whole. Cutting
    // at the right would lose it.
    EXPECT_TRUE(pane.locationLabel()->text().endsWith("Screenshots"));
    EXPECT_EQ(pane.locationLabel()->toolTip().toStdString(), path);
    expectChildrenInside(pane, "folders, long path");
}

TEST(PreferencesFoldersView, FoldersThatAreAwayAreListedAfterTheOthersAsUnavailable) {
    PreferencesFoldersView pane;
    // Rows are numbered straight through both lists, so with one reachable folder the first
    // unavailable one is row 1.
    pane.setContent(PreferencesFolderViewContent{std::nullopt, {"Here"}, {"Away"}});
    ASSERT_EQ(pane.table()->model()->rowCount(), 2);
    EXPECT_EQ(pane.table()->model()->index(1, 0).data().toString(), "Away (unavailable)");
    EXPECT_FALSE(pane.table()->model()->index(1, 0).data(Qt::ToolTipRole).toString().isEmpty());
    std::set<std::size_t> removed;
    pane.removeFolders = [&](const std::set<std::size_t>& rows) { removed = rows; };
    selectRows(*pane.table(), {1});
    pane.minusButton()->click();
    // The pane reports the plain table row even for an unavailable folder. Whoever receives it
    // must tell the lists apart: rows from folders.size() upward belong to the unavailable list.
    EXPECT_EQ(removed, std::set<std::size_t>{1});
}

TEST(PreferencesFoldersView, ButtonsReportTheSelectedRows) {
    PreferencesFoldersView pane;
    pane.setContent(threeFolders());
    int adds = 0;
    std::vector<std::set<std::size_t>> removals;
    std::vector<std::size_t> updates;
    pane.addFolder = [&] { ++adds; };
    pane.removeFolders = [&](const std::set<std::size_t>& rows) { removals.push_back(rows); };
    pane.updateSelectedFolder = [&](std::size_t row) { updates.push_back(row); };

    pane.plusButton()->click();
    EXPECT_EQ(adds, 1);

    selectRows(*pane.table(), {2});
    // The pane only reports and leaves its rows alone until new content comes, which is why row 2
    // can be selected again below.
    pane.minusButton()->click();
    pane.selectButton()->click();
    // Picked in the order 2, 0 to show that the reports do not depend on the order of picking.
    selectRows(*pane.table(), {2, 0});
    pane.minusButton()->click();
    pane.selectButton()->click();
    // Removal takes the whole selection as a set, hence {0, 2}. Updating can take only one folder
    // and reports the topmost selected row, 0, although row 2 was picked first.
    EXPECT_EQ(removals, (std::vector<std::set<std::size_t>>{{2}, {0, 2}}));
    EXPECT_EQ(updates, (std::vector<std::size_t>{2, 0}));
}

TEST(PreferencesFoldersView, NoSelectionReportsNothing) {
    PreferencesFoldersView pane;
    // setContent selects no row by itself, so both buttons have nothing to act on.
    pane.setContent(threeFolders());
    int reports = 0;
    pane.removeFolders = [&](const std::set<std::size_t>&) { ++reports; };
    pane.updateSelectedFolder = [&](std::size_t) { ++reports; };
    pane.minusButton()->click();
    pane.selectButton()->click();
    EXPECT_EQ(reports, 0);
}

TEST(PreferencesFoldersView, NewContentDropsTheSelection) {
    PreferencesFoldersView pane;
    pane.setContent(threeFolders());
    // Row 2 exists among three folders but not among the two that follow. A selection that
    // survived would make the buttons act on a row the person did not pick.
    selectRows(*pane.table(), {2});
    pane.setContent(PreferencesFolderViewContent{std::nullopt, {"A", "B"}, {}});
    EXPECT_TRUE(pane.table()->selectionModel()->selectedRows().empty());
    int reports = 0;
    // Set after the content was replaced, so the count covers the two clicks below and nothing
    // else.
    pane.updateSelectedFolder = [&](std::size_t) { ++reports; };
    pane.removeFolders = [&](const std::set<std::size_t>&) { ++reports; };
    pane.selectButton()->click();
    pane.minusButton()->click();
    EXPECT_EQ(reports, 0);
}

// ---------------------------------------------------------------------------------------
// Advanced

PreferencesAdvancedViewContent advanced(std::int64_t size, IndexSpeed speed, std::string location, bool known,
                                        bool previews) {
    PreferencesAdvancedViewContent content;
    content.size = size;
    content.speed = speed;
    content.location = std::move(location);
    // This flag only picks the sentence above the path: "being saved to" when true, "looks for new
    // screenshots in" when false.
    content.locationIsSaveLocation = known;
    content.showPreviews = previews;
    return content;
}

TEST(PreferencesAdvancedView, TextsAndTheDisabledPreviewSetting) {
    PreferencesAdvancedView pane;
    EXPECT_EQ(pane.size(), QSize(480, 297));
    EXPECT_TRUE(hasLabel(pane, "Indexing Speed:"));
    EXPECT_TRUE(hasLabel(pane, "Fast indexing may decrease battery life"));
    EXPECT_TRUE(hasLabel(pane, "Toggle the screenshot tool's floating preview"));
    EXPECT_EQ(pane.defaultButton()->text(), "Default");
    EXPECT_EQ(pane.fastButton()->text(), "Fast");
    EXPECT_EQ(pane.locationButton()->text(), "Choose a custom folder");
    EXPECT_EQ(pane.clearButton()->text(), "Clear cached data");
    EXPECT_EQ(pane.showPreviewCheck()->text(), "Show screenshot previews");
    // The box is disabled but still follows the content, as the applying test below checks for
    // both values.
    EXPECT_FALSE(pane.showPreviewCheck()->isEnabled());
    EXPECT_EQ(pane.showPreviewCheck()->toolTip(), "This desktop's screenshot tool has no floating preview setting.");
}

TEST(PreferencesAdvancedView, ApplyingContentShowsItAndReportsNothing) {
    PreferencesAdvancedView pane;
    int reports = 0;
    pane.setSpeed = [&](IndexSpeed) { ++reports; };
    pane.showPreviews = [&](bool) { ++reports; };
    pane.clearCachedData = [&] { ++reports; };
    pane.setLocation = [&] { ++reports; };

    // Applied first with fast and then with standard, so each radio button is seen both on and
    // off. The path and the other flags change as well, so nothing can be left over from the first
    // round.
    pane.applyContent(advanced(0, IndexSpeed::fast, "/home/a/Desktop", true, false));
    EXPECT_EQ(pane.sizeLabel()->text(), "Zero KB of cached data");
    EXPECT_FALSE(pane.defaultButton()->isChecked());
    EXPECT_TRUE(pane.fastButton()->isChecked());
    // The sentence and the path are on separate lines of one label, joined by a newline.
    EXPECT_EQ(pane.locationLabel()->text(), "Your screenshots are being saved to\n/home/a/Desktop");
    EXPECT_FALSE(pane.showPreviewCheck()->isChecked());

    pane.applyContent(advanced(1234567, IndexSpeed::standard, "/home/a/Pictures", false, true));
    // Units are decimal: 1234567 / 1000000 = 1.234567, shown with one decimal place as 1.2 MB.
    EXPECT_EQ(pane.sizeLabel()->text(), "1.2 MB of cached data");
    EXPECT_TRUE(pane.defaultButton()->isChecked());
    EXPECT_FALSE(pane.fastButton()->isChecked());
    EXPECT_EQ(pane.locationLabel()->text(), "Glimmora looks for new screenshots in\n/home/a/Pictures");
    EXPECT_TRUE(pane.showPreviewCheck()->isChecked());
    EXPECT_EQ(reports, 0);
}

TEST(PreferencesAdvancedView, RadioButtonsReportAndTurnEachOtherOff) {
    PreferencesAdvancedView pane;
    // Puts the pane on standard before the recorder is attached, so the first click is a real
    // change and only clicks end up in the list.
    pane.applyContent(advanced(0, IndexSpeed::standard, "/x", false, true));
    std::vector<IndexSpeed> speeds;
    pane.setSpeed = [&](IndexSpeed s) { speeds.push_back(s); };
    pane.fastButton()->click();
    EXPECT_TRUE(pane.fastButton()->isChecked());
    EXPECT_FALSE(pane.defaultButton()->isChecked());
    pane.defaultButton()->click();
    EXPECT_TRUE(pane.defaultButton()->isChecked());
    EXPECT_FALSE(pane.fastButton()->isChecked());
    pane.defaultButton()->click();  // clicking the one that is on leaves it on
    EXPECT_TRUE(pane.defaultButton()->isChecked());
    // Three clicks give three reports. The last repeats standard though nothing changed, so the
    // receiver must accept the same speed twice.
    EXPECT_EQ(speeds, (std::vector<IndexSpeed>{IndexSpeed::fast, IndexSpeed::standard, IndexSpeed::standard}));

    // With no callback set, the buttons must still turn each other off.
    PreferencesAdvancedView silent;
    silent.fastButton()->click();
    EXPECT_FALSE(silent.defaultButton()->isChecked());
}

TEST(PreferencesAdvancedView, ButtonsReport) {
    PreferencesAdvancedView pane;
    int clears = 0;
    int locations = 0;
    pane.clearCachedData = [&] { ++clears; };
    pane.setLocation = [&] { ++locations; };
    pane.clearButton()->click();
    pane.locationButton()->click();
    pane.locationButton()->click();
    // The two buttons are clicked a different number of times, so swapped callbacks would give 2
    // and 1 and fail.
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(locations, 2);
}

TEST(PreferencesAdvancedView, ALongLocationKeepsItsWordsAndElidesThePath) {
    PreferencesAdvancedView pane;
    const std::string path = "/media/someone/" + std::string(200, 'y') + "/Screenshots";
    pane.applyContent(advanced(0, IndexSpeed::standard, path, false, true));
    // Only the path is shortened. If the whole text were elided as one string, the sentence could
    // lose words.
    EXPECT_TRUE(pane.locationLabel()->text().startsWith("Glimmora looks for new screenshots in\n/media"));
    EXPECT_TRUE(pane.locationLabel()->text().contains(QChar(0x2026)));
    // The tooltip holds the full path and puts a space where the label has its line break.
    EXPECT_EQ(pane.locationLabel()->toolTip().toStdString(), "Glimmora looks for new screenshots in " + path);
    expectChildrenInside(pane, "advanced, long path");
}

// ---------------------------------------------------------------------------------------
// Every pane, with short and long content, in a large and a small font

TEST(PreferencePanes, EveryChildLiesInsideItsPane) {
    // 0 keeps the application's own font. The other two are pixel sizes, so the text height does
    // not depend on the screen's resolution.
    for (int pixelSize : {0, 11, 14}) {
        QFont font = QApplication::font();
        // Saved on each pass before the change and put back at its end, so the next size starts
        // from the original font and later tests are not affected.
        const QFont saved = font;
        if (pixelSize > 0) font.setPixelSize(pixelSize);
        // Set before the panes are built, so they lay themselves out in this font from the start.
        QApplication::setFont(font);
        {
            // The inner block destroys the panes before the font is put back. Otherwise the
            // restore would send a font change to panes already checked.
            PreferencesGeneralView general(generalOptions());
            general.applyContent({true, true, true});
            expectChildrenInside(general, "general");
            PreferencesAppearanceView appearance;
            appearance.applyContent({WindowStyle::minimal, 2});
            expectChildrenInside(appearance, "appearance");
            PreferencesFoldersView folders;
            // 400 letters without a slash or space give word wrapping no place to break, the
            // hardest case for the layout.
            folders.setContent(PreferencesFolderViewContent{std::string(400, 'z'), {"A", "B"}, {"C"}});
            expectChildrenInside(folders, "folders");
            PreferencesAdvancedView advancedPane;
            // The largest size gives "9.22 EB of cached data", following the table in the last
            // test.
            advancedPane.applyContent(advanced(INT64_MAX, IndexSpeed::fast, std::string(400, 'w'), true, true));
            expectChildrenInside(advancedPane, "advanced");
        }
        QApplication::setFont(saved);
    }
}

// ---------------------------------------------------------------------------------------
// The size text

TEST(ByteCountText, DecimalUnitsAsPeopleReadThem) {
    // Bytes and KB are whole numbers, MB has one decimal place, and GB and above have two.
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // The unit is chosen after rounding: 999499 is 999.499 KB and stays "999 KB", while 999500
    // would round to 1000 KB and so becomes "1.0 MB". 1499 rounds down to "1 KB". A negative size
    // keeps its sign in front of the same text. INT64_MIN has no positive counterpart in 64 signed
    // bits, so simply negating it would overflow.
    const Case cases[] = {
        {0, "Zero KB"},         {1, "1 byte"},          {532, "532 bytes"},        {999, "999 bytes"},
        {1000, "1 KB"},         {1499, "1 KB"},         {12345, "12 KB"},          {999499, "999 KB"},
        {999500, "1.0 MB"},     {1234567, "1.2 MB"},    {1050000000, "1.05 GB"},   {3000000000000, "3.00 TB"},
        {-2000, "-2 KB"},       {INT64_MAX, "9.22 EB"}, {INT64_MIN, "-9.22 EB"},
    };
    for (const Case& c : cases) EXPECT_EQ(byteCountText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace glimmora
