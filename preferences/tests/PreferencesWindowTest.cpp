// The window on its own: its toolbar, the pane switch and the relays to its callbacks.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include "platform/dock/DockPolicy.h"
#include "preferences/PreferencesAdvancedView.h"
#include "preferences/PreferencesAppearanceView.h"
#include "preferences/PreferencesFoldersView.h"
#include "preferences/PreferencesGeneralView.h"
#include "preferences/PreferencesWindow.h"
#include "testsupport/TestApplication.h"

namespace glimmora {
namespace {

// Runs as a namespace-scope initialiser, ahead of the test bodies, because Qt needs a QApplication
// before the first widget is constructed. Nothing reads the constant afterwards, hence
// maybe_unused.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

// The braces fill the fields by position, so reordering a content struct's fields would change
// what these values mean without a compile error. The expectations further down depend on the
// exact numbers.
PreferencesContent sampleContent() {
    PreferencesContent content;
    content.generalContent = {true, false, true};
    content.appearanceContent = {WindowStyle::minimal, 5};
    content.foldersContent = {"/home/a/Shots", {"Shots", "Desktop"}, {}};
    content.advancedContent.size = 4000;
    content.advancedContent.location = "/home/a/Shots";
    return content;
}

class PreferencesWindowTest : public ::testing::Test {
protected:
    // The content goes in before the toolbar, so the General pane that is up after setup already
    // has its values. The move gives pos() a known value to compare after later resizes.
    void SetUp() override {
        window.move(200, 150);
        window.setContent(sampleContent());
        window.setUpToolbar();
    }
    // The size hint is available without showing the window, which only the keyboard test does.
    int toolbarHeight() const { return window.toolbar()->sizeHint().height(); }
    PreferencesWindow window;
};

TEST(PreferencesToolbarTest, IdentifiersLabelsAndSizes) {
    struct Row {
        PreferencesToolbar item;
        const char* raw;
        const char* label;
        int height;
    };
    // Each row ties an item to its identifier, label and pane height, the width being 480
    // throughout: folders must give QSize(480, 295). A change to any of these needs its row
    // changed too.
    const Row rows[] = {{PreferencesToolbar::general, "general", "General", 325},
                        {PreferencesToolbar::appearance, "appearance", "Appearance", 300},
                        {PreferencesToolbar::folders, "folders", "Folders", 295},
                        {PreferencesToolbar::advanced, "advanced", "Advanced", 297}};
    for (const Row& row : rows) {
        EXPECT_EQ(rawValue(row.item), row.raw);
        EXPECT_EQ(preferencesToolbarFromRawValue(row.raw), row.item);
        EXPECT_EQ(toolbarLabel(row.item), row.label);
        EXPECT_EQ(paneSize(row.item), QSize(480, row.height));
        EXPECT_FALSE(toolbarImage(row.item).isNull());
        // A QIcon naming a file that cannot be loaded is still not null, so only rendering a
        // pixmap proves that the picture exists.
        EXPECT_FALSE(toolbarImage(row.item).pixmap(24, 24).isNull());
    }
    // Matching is exact: a different case or an extra letter gives no item rather than the nearest
    // one.
    for (const char* other : {"", "General", "generalx", "toolbar"}) EXPECT_FALSE(preferencesToolbarFromRawValue(other));
}

TEST_F(PreferencesWindowTest, TitleToolbarAndTheGeneralPaneFirst) {
    EXPECT_EQ(window.windowTitle(), "Preferences");
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    // An ordinary window with its taskbar entry whatever the taskbar policy says.
    EXPECT_FALSE(window.property(dock::kFollowsTaskbarPolicyProperty).toBool());
    ASSERT_NE(window.toolbar(), nullptr);
    EXPECT_FALSE(window.toolbar()->isMovable());
    std::vector<QString> labels;
    // Separators and spacers have no text and are skipped; the remaining labels are compared in
    // toolbar order.
    for (QAction* action : window.toolbar()->actions()) {
        if (!action->text().isEmpty()) labels.push_back(action->text());
    }
    EXPECT_EQ(labels, (std::vector<QString>{"General", "Appearance", "Folders", "Advanced"}));
    for (PreferencesToolbar item : kPreferencesToolbarItems) {
        QAction* action = window.toolbarAction(item);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isCheckable());
        EXPECT_FALSE(action->icon().isNull());
        EXPECT_EQ(action->isChecked(), item == PreferencesToolbar::general);
    }
    // Exclusivity makes checking one action uncheck the previous one, so later tests only look at
    // the chosen action.
    EXPECT_TRUE(window.toolbarAction(PreferencesToolbar::general)->actionGroup()->isExclusive());
    EXPECT_EQ(window.selectedItem(), PreferencesToolbar::general);
    auto* general = qobject_cast<PreferencesGeneralView*>(window.pane());
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(general->hideInDockCheck()->isChecked());  // filled from the content at once
    EXPECT_TRUE(general->launchAtLoginCheck()->isChecked());
}

// The sequence starts away from General because that pane is already up and choosing it again
// would do nothing. The heights run 300, 295, 297, 325, 295, so the window has to shrink as well
// as grow while its position stays put.
TEST_F(PreferencesWindowTest, EverySwitchMakesANewPaneSizesTheWindowAndKeepsTheTopEdge) {
    const QPoint topLeft = window.pos();
    for (PreferencesToolbar item : {PreferencesToolbar::appearance, PreferencesToolbar::folders,
                                    PreferencesToolbar::advanced, PreferencesToolbar::general,
                                    PreferencesToolbar::folders}) {
        // A QPointer turns null when its widget is destroyed, which makes the release of the old
        // pane observable.
        QPointer<QWidget> before = window.pane();
        window.toolbarAction(item)->trigger();
        // No event loop runs here, so a pane released through deleteLater() would linger; this
        // delivers the pending deletions by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(before.isNull()) << rawValue(item);  // the old pane is released
        ASSERT_NE(window.pane(), nullptr);
        EXPECT_EQ(window.selectedItem(), item);
        EXPECT_EQ(window.pane()->size(), paneSize(item));
        // For appearance this means 480 by 300 plus the toolbar's height: the toolbar adds to the
        // pane's space and takes none of it.
        EXPECT_EQ(window.size(), QSize(480, paneSize(item).height() + toolbarHeight())) << rawValue(item);
        EXPECT_EQ(window.pos(), topLeft) << rawValue(item);
        EXPECT_TRUE(window.toolbarAction(item)->isChecked());
    }
}

TEST_F(PreferencesWindowTest, CtrlAndANumberChooseThePanesAndTheFirstControlHasTheFocus) {
    window.show();
    window.activateWindow();
    // Lets the show and activation events arrive before keys are sent, since shortcuts depend on
    // the active window.
    QCoreApplication::processEvents();
    struct Step {
        Qt::Key key;
        PreferencesToolbar item;
    };
    // Each key leads to a pane other than the one on show, so no step can pass by doing nothing.
    // Ending on General prepares the focus check that follows.
    for (const Step& step : {Step{Qt::Key_3, PreferencesToolbar::folders}, Step{Qt::Key_2, PreferencesToolbar::appearance},
                             Step{Qt::Key_4, PreferencesToolbar::advanced}, Step{Qt::Key_1, PreferencesToolbar::general}}) {
        QTest::keyClick(&window, step.key, Qt::ControlModifier);
        EXPECT_EQ(window.selectedItem(), step.item);
        EXPECT_TRUE(window.toolbarAction(step.item)->isChecked());
    }
    // General: the first checkbox, never the recorder (a recording must not start).
    auto* general = qobject_cast<PreferencesGeneralView*>(window.pane());
    ASSERT_NE(general, nullptr);
    // QWidget::focusWidget() gives the window's own focus child, so the answer does not depend on
    // the desktop having granted activation.
    EXPECT_EQ(window.focusWidget(), general->launchAtLoginCheck());
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    auto* folders = qobject_cast<PreferencesFoldersView*>(window.pane());
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(window.focusWidget(), folders->table());
    // A QTableView keeps Tab for moving between cells unless tabKeyNavigation is off; here Tab has
    // to leave the table.
    QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), folders->plusButton());
}

TEST_F(PreferencesWindowTest, ThePaneOnShowOrAnUnknownIdentifierChangesNothing) {
    QWidget* pane = window.pane();
    const QSize size = window.size();
    // Triggering the checked action of an exclusive group still emits triggered(), so the window
    // itself has to recognise that the pane is already up.
    window.toolbarAction(PreferencesToolbar::general)->trigger();
    window.viewSelected("general");
    window.viewSelected("nonsense");
    window.viewSelected("");
    // The same pointer shows that the pane was kept and not replaced by an equal one.
    EXPECT_EQ(window.pane(), pane);
    EXPECT_EQ(window.size(), size);
    EXPECT_EQ(window.selectedItem(), PreferencesToolbar::general);
}

TEST_F(PreferencesWindowTest, EveryPaneIsFilledFromTheContentWhenMade) {
    window.viewSelected("appearance");
    auto* appearance = qobject_cast<PreferencesAppearanceView*>(window.pane());
    ASSERT_NE(appearance, nullptr);
    // The minimal style is the segment at index 1, and the column choice sits at its number less
    // two: 5 columns give index 3.
    EXPECT_TRUE(appearance->segment(1)->isChecked());
    EXPECT_EQ(appearance->columnsButton()->currentIndex(), 3);

    window.viewSelected("folders");
    auto* folders = qobject_cast<PreferencesFoldersView*>(window.pane());
    ASSERT_NE(folders, nullptr);
    // Compares the whole struct, so a folder list or title lost on the way to the pane shows up
    // here.
    EXPECT_EQ(folders->content(), sampleContent().foldersContent);

    window.viewSelected("advanced");
    auto* advanced = qobject_cast<PreferencesAdvancedView*>(window.pane());
    ASSERT_NE(advanced, nullptr);
    // The size counts 1000 to the KB: 4000 reads as exactly 4.
    EXPECT_EQ(advanced->sizeLabel()->text(), "4 KB of cached data");
}

// The pane pointers are taken before setContent() and read after it, so a refresh must update the
// existing widgets in place; a rebuilt pane would leave these pointers behind.
TEST_F(PreferencesWindowTest, NewContentRefreshesThePaneOnShowIncludingGeneral) {
    auto* general = qobject_cast<PreferencesGeneralView*>(window.pane());
    PreferencesContent content = sampleContent();
    content.generalContent.startAtLogin = false;
    window.setContent(content);
    EXPECT_FALSE(general->launchAtLoginCheck()->isChecked());

    window.viewSelected("advanced");
    auto* advanced = qobject_cast<PreferencesAdvancedView*>(window.pane());
    content.advancedContent.size = 0;
    window.setContent(content);
    // An empty cache is worded "Zero KB", not "0 KB".
    EXPECT_EQ(advanced->sizeLabel()->text(), "Zero KB of cached data");

    window.setContent(std::nullopt);  // nothing happens
    // The content given last, with the login start off and size 0, must survive the empty
    // optional.
    EXPECT_EQ(window.content(), content);
}

// The relay has to look up the window's member at each click instead of copying it when the pane
// is made. Three clicks therefore count once for each function and not at all for the cleared one;
// calling an empty std::function would throw, so the relay must test it first.
TEST_F(PreferencesWindowTest, RelaysCallTheWindowsCallbackAsItStandsWhenTheyFire) {
    window.viewSelected("folders");
    auto* folders = qobject_cast<PreferencesFoldersView*>(window.pane());
    int first = 0;
    int second = 0;
    window.addFolder = [&] { ++first; };
    folders->plusButton()->click();
    window.addFolder = [&] { ++second; };  // set after the pane was made
    folders->plusButton()->click();
    window.addFolder = nullptr;
    folders->plusButton()->click();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

// Covers a click that arrives after the window is gone: the relay must notice this and not reach
// through a dangling pointer.
TEST(PreferencesWindowRelays, APaneOutlivingItsWindowReportsNothing) {
    auto window = std::make_unique<PreferencesWindow>();
    window->setUpToolbar();
    window->viewSelected("advanced");
    int reports = 0;
    window->clearCachedData = [&] { ++reports; };
    auto* advanced = qobject_cast<PreferencesAdvancedView*>(window->pane());
    // Detaching must come before window.reset(). A child still parented would be deleted with the
    // window and then a second time by the unique_ptr.
    advanced->setParent(nullptr);  // keep the pane, drop the window
    std::unique_ptr<QWidget> kept(advanced);
    window.reset();
    advanced->clearButton()->click();
    EXPECT_EQ(reports, 0);
}

// Qt's setters emit change signals just as a user's click does, so filling a pane could be
// mistaken for an edit and be written back. Every callback counts into one total, which must stay
// 0.
TEST_F(PreferencesWindowTest, ApplyingContentToEveryPaneFiresNoCallback) {
    int fired = 0;
    window.showInDock = [&](bool) { ++fired; };
    window.checksForUpdates = [&](bool) { ++fired; };
    window.startAtLogin = [&](bool) { ++fired; };
    window.setStyle = [&](WindowStyle) { ++fired; };
    window.setSpeed = [&](IndexSpeed) { ++fired; };
    window.removeFolders = [&](const std::set<std::size_t>&) { ++fired; };
    window.updateSelectedFolder = [&](std::size_t) { ++fired; };
    window.addFolder = [&] { ++fired; };
    window.clearCachedData = [&] { ++fired; };
    window.showPreviews = [&](bool) { ++fired; };
    window.setColumns = [&](std::int64_t) { ++fired; };
    window.setLocation = [&] { ++fired; };
    // Differs from the sample in each pane, because setting a Qt control to the value it already
    // holds emits nothing and would prove nothing.
    PreferencesContent other = sampleContent();
    other.generalContent = {false, true, false};
    other.appearanceContent = {WindowStyle::expanded, 2};
    other.foldersContent = {std::nullopt, {"One"}, {"Two"}};
    other.advancedContent.speed = IndexSpeed::fast;
    other.advancedContent.showPreviews = false;
    // The first "general" keeps the pane from setup, while the last one makes it anew, so both
    // ways of filling it are covered.
    for (const char* pane : {"general", "appearance", "folders", "advanced", "general"}) {
        window.viewSelected(pane);
        window.setContent(other);
        window.setContent(sampleContent());
    }
    EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace glimmora
