// The walkthrough's window and page list, how it ends, and how its introduction pages
// move on: Return (once, however long it is held), a click on the animation, nothing else.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <typeinfo>
#include <vector>

#include "library/PreferencesDataSource.h"
#include "platform/shortcut/ShortcutDefaults.h"
#include "platform/shortcut/StoredShortcut.h"
#include "preferences/ftue/FTUEFirstView.h"
#include "preferences/ftue/FTUEFolderView.h"
#include "preferences/ftue/FTUEFourthView.h"
#include "preferences/ftue/FTUEMenubarView.h"
#include "preferences/ftue/FTUESecondView.h"
#include "preferences/ftue/FTUEThirdView.h"
#include "preferences/ftue/tests/WalkthroughFixture.h"
#include "shell/app/GlimmoraApplication.h"
#include "testsupport/TestApplication.h"

namespace glimmora::ftue {
namespace {

// Initialised at namespace scope so that the call happens before the tests run; the value itself
// is not read.
const bool application = testsupport::installTestApplication<GlimmoraApplication>();

using Walkthrough = testing::WalkthroughFixture;

// Turns the page list into short names, so a wrong order shows up as readable text in a failed
// comparison. A page of an unlisted type becomes "?" instead of dropping out, so the lengths still
// match the real list.
std::vector<std::string> pageTypes(const FTUEController& controller) {
    std::vector<std::string> names;
    for (FTUEView* page : controller.views()) {
        if (dynamic_cast<FTUEFirstView*>(page)) names.push_back("welcome");
        else if (dynamic_cast<FTUEMenubarView*>(page)) names.push_back("tray");
        else if (dynamic_cast<FTUESecondView*>(page)) names.push_back("shortcut");
        else if (dynamic_cast<FTUEThirdView*>(page)) names.push_back("save location");
        else if (dynamic_cast<FTUEFolderView*>(page)) names.push_back("folder");
        else if (dynamic_cast<FTUEFourthView*>(page)) names.push_back("login");
        else names.push_back("?");
    }
    return names;
}

TEST_F(Walkthrough, TheWindowIsTitledSizedAndShowsTheFirstPage) {
    FTUEController& c = makeController();
    EXPECT_EQ(c.window().windowTitle(), QStringLiteral("Getting started with Glimmora"));
    EXPECT_EQ(c.window().size(), QSize(579, 390));
    EXPECT_FALSE(c.isVisible()) << "made, not shown";
    EXPECT_EQ(c.index(), 0);
    ASSERT_NE(dynamic_cast<FTUEFirstView*>(c.currentPage()), nullptr);
}

TEST_F(Walkthrough, PageOrderDependsOnTheFoldersSavedWhenItIsMade) {
    EXPECT_EQ(pageTypes(makeController()),
              (std::vector<std::string>{"welcome", "tray", "shortcut", "save location", "folder", "login"}));

    // A folder added while it is open leaves the list alone.
    select(makeFolder("a"));
    // Still six: the list was fixed when the controller was made, so the page indexes stay valid
    // while the user adds folders.
    EXPECT_EQ(controller->views().size(), 6u);

    // Made while a folder is saved (as from "Help"): no folder page.
    EXPECT_EQ(pageTypes(makeController()),
              (std::vector<std::string>{"welcome", "tray", "shortcut", "save location", "login"}));
}

TEST_F(Walkthrough, LeavingTheLastPageStoresFalseHidesAndTellsTheDelegateOnce) {
    FTUEController& c = showController();
    int finished = 0;
    c.setDelegate([&] { ++finished; });
    const std::size_t pages = c.views().size();
    // One advance fewer than there are pages: with six pages, five advances go from index 0 to
    // index 5, the last page, which is still on show.
    for (std::size_t i = 0; i + 1 < pages; ++i) c.advance();
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(finished, 0);
    // Being on the last page is not the end. The preference must stay true until that page is
    // left, so that a walkthrough broken off here would be offered again.
    EXPECT_TRUE(model->preferencesDataSource().shouldShowFTUE());

    c.advance();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(c.isVisible()) << "hidden";
    EXPECT_FALSE(model->preferencesDataSource().shouldShowFTUE());
    EXPECT_EQ(store->boolForKey("shouldShowFTUE"), false);

    // After the end nothing more happens: no second store, hide or notice.
    store->setBool("shouldShowFTUE", true);
    // The key has been set back to true and the window is shown again, so that a second store or a
    // second hide would be caught by the checks below.
    c.showWindow();
    c.advance();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(c.isVisible());
    EXPECT_TRUE(store->boolForKey("shouldShowFTUE"));
}

TEST_F(Walkthrough, TheHelpRoadEndsWithoutADelegate) {
    launch();
    select(makeFolder("a"));
    FTUEController& c = showController();
    // As many advances as pages: the last of them leaves the final page and so ends the
    // walkthrough. With no delegate set, the end must still store false and hide the window.
    for (std::size_t i = 0; i < c.views().size(); ++i) c.advance();
    EXPECT_TRUE(c.isFinished());
    EXPECT_FALSE(c.isVisible());
    EXPECT_FALSE(model->preferencesDataSource().shouldShowFTUE());
}

// Only a stored false keeps the walkthrough away. A missing value, or one of the wrong type such
// as the text "no", counts as true, so damaged settings lead to showing it once more.
TEST_F(Walkthrough, ShowIfNecessaryFollowsTheStoredPreference) {
    launch();
    struct Case {
        const char* name;
        std::function<void()> store;
        bool shows;
    };
    const Case cases[] = {
        {"nothing stored", [this] { store->removeObject("shouldShowFTUE"); }, true},
        {"true", [this] { store->setBool("shouldShowFTUE", true); }, true},
        {"not a boolean", [this] { store->setString("shouldShowFTUE", "no"); }, true},
        {"false", [this] { store->setBool("shouldShowFTUE", false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This is the case's own function, which prepares the settings; the fixture's store is
        // what it writes to.
        c.store();
        // The result is null when nothing is to be shown. It is local to the round, so a window
        // from one case is gone before the next case starts.
        auto shown = FTUEController::showIfNecessary(*helper, options());
        EXPECT_EQ(shown != nullptr, c.shows);
        if (shown) {
            EXPECT_TRUE(shown->isVisible());
            EXPECT_EQ(shown->index(), 0);
        }
    }
}

TEST_F(Walkthrough, ReturnAndTheAnimationAdvanceOnePageAndAClickElsewhereNothing) {
    FTUEController& c = showController();
    auto* first = dynamic_cast<FTUEFirstView*>(c.currentPage());
    ASSERT_NE(first, nullptr);

    // One click on the bare page and one on a label: neither may count as a request for the next
    // page.
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(first->titleLabel, Qt::LeftButton);
    EXPECT_EQ(c.index(), 0) << "a click beside the animation";

    pressReturn();
    EXPECT_EQ(c.index(), 1) << "Return";

    auto* tray = dynamic_cast<FTUEMenubarView*>(c.currentPage());
    ASSERT_NE(tray, nullptr);
    // Checked before the click, because the later check that the animation has stopped would prove
    // nothing if it had never been playing.
    ASSERT_TRUE(tray->animationButton->isPlaying());
    QTest::mouseClick(tray->animationButton, Qt::LeftButton);
    EXPECT_EQ(c.index(), 2) << "a click on the animation";
    // The page can still be asked after it was left, since the controller keeps its pages and
    // merely changes which one is on show.
    EXPECT_FALSE(tray->animationButton->isPlaying()) << "leaving stops the page's animation";
}

TEST_F(Walkthrough, AHeldReturnAdvancesOnePageOnly) {
    FTUEController& c = showController();
    // Repeats marked as such.
    pressReturn();
    // The first press moved index 0 to 1; these ten are marked as repeats and must leave it there.
    for (int repeat = 0; repeat < 10; ++repeat) pressReturn(/*autoRepeat=*/true);
    EXPECT_EQ(c.index(), 1);

    // Repeats as X servers with detectable auto-repeat send them: presses without
    // releases, which Qt does not mark.
    keyReturn(true);
    // The press above moved index 1 to 2 and closed the latch. No release comes in between, so
    // these ten find it closed, although Qt reports them as ordinary presses.
    for (int repeat = 0; repeat < 10; ++repeat) keyReturn(true);
    EXPECT_EQ(c.index(), 2);
    keyReturn(false);  // let go
    // Leaving the last page would have stored false under this key, so its absence shows that the
    // end was not reached.
    EXPECT_EQ(store->objectForKey("shouldShowFTUE"), std::nullopt) << "nothing ran through to the end";

    // The next press counts again.
    pressReturn();
    // The release reopened the latch, so a single press goes from 2 to 3.
    EXPECT_EQ(c.index(), 3);
}

TEST_F(Walkthrough, KeysReachOnlyThePageOnShow) {
    FTUEController& c = showController();
    // Every page hears Return; only the one on show may act on it.
    pressReturn();
    pressReturn();
    // Two presses from index 0 must give exactly 2. If a hidden page acted on the same key as
    // well, one press would count twice and the index would run ahead.
    EXPECT_EQ(c.index(), 2);
    for (std::size_t i = 0; i < c.views().size(); ++i) {
        EXPECT_EQ(c.views()[i]->isVisible(), static_cast<int>(i) == c.index()) << "page " << i;
    }
}

TEST_F(Walkthrough, TheRecorderTakesTheKeyboardOnlyByClickAndStoresAChord) {
    FTUEController& c = showController();
    auto* page = goTo<FTUESecondView>();
    ASSERT_NE(page, nullptr);
    // Click focus keeps the recorder from taking the keyboard when the page appears or when Tab is
    // pressed, so Return is left to the page until the user clicks the recorder.
    EXPECT_EQ(page->shortcutView->focusPolicy(), Qt::ClickFocus);
    EXPECT_FALSE(page->shortcutView->hasFocus());
    EXPECT_EQ(page->shortcutView->size(), QSize(200, 19));

    QTest::mouseClick(page->shortcutView, Qt::LeftButton);
    ASSERT_TRUE(page->shortcutView->hasFocus());
    QTest::keyClick(page->shortcutView, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    // The chord is stored as soon as it is typed, while the page is still on show; moving on is
    // not what saves it.
    EXPECT_EQ(shortcut::storedShortcutText(*store), "Ctrl+Shift+K");
    EXPECT_EQ(c.index(), 2) << "recording is not advancing";

    // Return on the page moves on, and the recorded shortcut stays.
    pressReturn();
    EXPECT_EQ(c.index(), 3);
    EXPECT_EQ(shortcut::storedShortcutText(*store), "Ctrl+Shift+K");
}

TEST_F(Walkthrough, AdvancingWithoutRecordingLeavesTheShortcut) {
    // Stored before the controller is made, so the page starts with a shortcut already in place.
    // Leaving the page without recording must not replace it with a default or clear it.
    store->setString(std::string(shortcut::kWindowShortcutKey), "Ctrl+Alt+G");
    FTUEController& c = showController();
    goTo<FTUESecondView>();
    pressReturn();
    EXPECT_EQ(c.index(), 3);
    EXPECT_EQ(shortcut::storedShortcutText(*store), "Ctrl+Alt+G");
}

TEST_F(Walkthrough, EveryPagesChildrenLieInsideIt) {
    FTUEController& c = showController();
    for (std::size_t i = 0; i < c.views().size(); ++i) {
        // Taken before the advance below, so the page examined is the one that was on show and has
        // been laid out, not the one that follows. In the last round the advance also ends the
        // walkthrough.
        FTUEView* page = c.views()[i];
        SCOPED_TRACE(typeid(*page).name());
        c.advance();  // each page is laid out while it is shown
        EXPECT_EQ(page->size(), QSize(579, 390));
        const QRect bounds = page->rect();
        for (QWidget* child : page->findChildren<QWidget*>()) {
            // isHidden() tells of widgets hidden in their own right. Children of the page just
            // left still count here, whereas isVisible() would be false for them and the checks
            // would be skipped.
            if (child->isHidden() || child->size().isEmpty()) continue;
            // Children may sit inside other widgets, so their corner is mapped into the page's
            // coordinates before it is compared with the page's bounds.
            const QRect area(child->mapTo(page, QPoint(0, 0)), child->size());
            EXPECT_TRUE(bounds.contains(area))
                << child->metaObject()->className() << " at " << area.x() << "," << area.y() << " "
                << area.width() << "x" << area.height();
        }
        // The texts keep apart: no two visible labels or buttons overlap.
        std::vector<QRect> boxes;
        for (QWidget* child : page->findChildren<QWidget*>()) {
            if (child->isHidden() || child->size().isEmpty()) continue;
            // Limited to labels and buttons, because a container rightly overlaps the widgets it
            // holds.
            if (!qobject_cast<QLabel*>(child) && !qobject_cast<QAbstractButton*>(child)) continue;
            boxes.emplace_back(child->mapTo(page, QPoint(0, 0)), child->size());
        }
        for (std::size_t a = 0; a < boxes.size(); ++a) {
            // Starting at a + 1 tests each pair once and never a box against itself. Boxes that
            // merely touch pass: x from 0 to 9 and x from 10 to 19 share no pixel.
            for (std::size_t b = a + 1; b < boxes.size(); ++b) {
                EXPECT_FALSE(boxes[a].intersects(boxes[b])) << "boxes " << a << " and " << b << " overlap";
            }
        }
    }
}

TEST_F(Walkthrough, TheWelcomeTitleAndIconAreCentredAsAPair) {
    makeController();
    auto* first = dynamic_cast<FTUEFirstView*>(controller->currentPage());
    ASSERT_NE(first, nullptr);
    const QRect title(first->titleLabel->mapTo(first, QPoint(0, 0)), first->titleLabel->size());
    const QRect icon(first->appImage->mapTo(first, QPoint(0, 0)), first->appImage->size());
    EXPECT_EQ(icon.size(), QSize(50, 50));
    // QRect::right() is the last column inside the rectangle, hence the + 1. An icon at x 100 and
    // 50 wide has right() 149, so a title starting at 158 leaves a gap of 158 - 150 = 8.
    EXPECT_EQ(title.left() - (icon.right() + 1), 8);
    // The icon and the gap take 50 + 8 = 58 pixels left of the title, so centring the pair moves
    // the title's centre right by half of that, 29. On a page 579 wide that is 289 + 29 = 318; the
    // tolerance of 1 absorbs integer rounding.
    EXPECT_NEAR(title.center().x(), first->width() / 2 + 29, 1);
    EXPECT_FALSE(first->appImage->pixmap().isNull()) << "the application's icon";
}

TEST_F(Walkthrough, TextsAreTheWalkthroughsOwn) {
    makeController();
    auto* first = dynamic_cast<FTUEFirstView*>(controller->views()[0]);
    auto* tray = dynamic_cast<FTUEMenubarView*>(controller->views()[1]);
    auto* keys = dynamic_cast<FTUESecondView*>(controller->views()[2]);
    ASSERT_TRUE(first && tray && keys);
    EXPECT_EQ(labelText(first->titleLabel), QStringLiteral("Welcome to Glimmora"));
    EXPECT_EQ(labelText(first->subtitleLabel), QStringLiteral("Just a couple things to get you started..."));
    EXPECT_EQ(labelText(tray->titleLabel), QStringLiteral("You can use Glimmora anytime from your system tray"));
    EXPECT_EQ(labelText(tray->subtitleLabel),
              QStringLiteral("\u2B05\uFE0F Left-click on the icon to bring up Glimmora search"));
    EXPECT_EQ(labelText(tray->secondSubtitleLabel),
              QStringLiteral("\u27A1\uFE0F Right-click on the icon to bring up extras"));
    EXPECT_EQ(labelText(keys->titleLabel), QStringLiteral("What keyboard shortcut do you want Glimmora to use?"));
    EXPECT_EQ(labelText(keys->subtitleLabel),
              QStringLiteral("You can bring up Glimmora anytime using the keyboard shortcut"));
    // pixelSize() is -1 for a font sized in points, so this also checks that the size was set in
    // pixels and does not vary with the screen's resolution.
    EXPECT_EQ(first->titleLabel->font().pixelSize(), 18);
    EXPECT_EQ(first->titleLabel->font().weight(), QFont::Medium);
    for (QAbstractButton* invisible : std::vector<QAbstractButton*>{first->button, tray->button, keys->button}) {
        EXPECT_TRUE(invisible->text().isEmpty());
        EXPECT_FALSE(invisible->isHidden()) << "there, not hidden";
        // Without a focus policy Tab cannot land on a button that the user does not see.
        EXPECT_EQ(invisible->focusPolicy(), Qt::NoFocus);
    }
}

TEST_F(Walkthrough, AnimationsStopWhenTheWindowIsHidden) {
    FTUEController& c = showController();
    auto* first = dynamic_cast<FTUEFirstView*>(c.currentPage());
    ASSERT_NE(first, nullptr);
    animation::AnimationView* player = first->animationButton->playerView();
    // Needed first: a player with nothing loaded would not tick in any case, and the check after
    // hiding would pass for the wrong reason.
    ASSERT_TRUE(player->hasAnimation()) << "the bundled nextAnimation";
    EXPECT_TRUE(player->isTicking());
    // Hiding the window hides the page inside it without a page change, so the animation has to
    // notice this by itself.
    c.window().hide();
    EXPECT_FALSE(player->isTicking());
    // The pages not on show never tick either.
    auto* tray = dynamic_cast<FTUEMenubarView*>(c.views()[1]);
    EXPECT_FALSE(tray->animationButton->isTicking());
}

}  // namespace
}  // namespace glimmora::ftue
