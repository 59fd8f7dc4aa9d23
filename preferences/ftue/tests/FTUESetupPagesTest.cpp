// The save-location, folder and launch-at-login pages: their buttons before and after a
// choice, what each way on writes, and a folder that cannot be added.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include <filesystem>

#include "library/GlimmoraDataSource.h"
#include "platform/screencapture/ScreenshotToolSettings.h"
#include "preferences/ftue/FTUEFolderView.h"
#include "preferences/ftue/FTUEFourthView.h"
#include "preferences/ftue/FTUEThirdView.h"
#include "preferences/ftue/tests/WalkthroughFixture.h"
#include "shell/app/GlimmoraApplication.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestApplication.h"

namespace glimmora::ftue {
namespace {

const bool application = testsupport::installTestApplication<GlimmoraApplication>();

using SetupPages = testing::WalkthroughFixture;

// Gives no value both when nothing is stored and when what is stored is not text, so a test
// comparing with nullopt does not tell these two apart.
std::optional<std::string> storedLocation(screencapture::ScreenshotToolSettings& settings) {
    const auto value = settings.value(screencapture::kLocationKey);
    if (!value || !value->asText()) return std::nullopt;
    return *value->asText();
}

TEST_F(SetupPages, ButtonsFollowWhetherAFolderIsChosen) {
    makeController();
    // Positions 3 and 4 hold because no folder is saved when the controller is made; with one
    // saved, the folder page would be missing and 4 would be the login page.
    auto* save = dynamic_cast<FTUEThirdView*>(controller->views()[3]);
    auto* folder = dynamic_cast<FTUEFolderView*>(controller->views()[4]);
    ASSERT_TRUE(save && folder);
    const std::filesystem::path chosen = makeFolder("chosen");

    struct Case {
        const char* name;
        FTUESetupPage* page;
        QString chooseTitle;
        // Null means that Return does nothing once a folder is chosen, which is what the folder
        // page wants.
        QAbstractButton* returnAfterChoice;
    };
    const Case cases[] = {
        {"save location", save, QStringLiteral("Choose a custom folder"), save->nextKeyEquivalent},
        {"folder", folder, QStringLiteral("Choose a folder"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        animation::AnimationView* next = c.page->nextButton->playerView();
        // No folder chosen.
        EXPECT_EQ(c.page->chooseButton->text(), c.chooseTitle);
        EXPECT_EQ(c.page->returnKeyOwner(), c.page->skipButton);
        EXPECT_TRUE(c.page->skipButton->isDefault());
        EXPECT_DOUBLE_EQ(next->opacity(), 0.5);
        EXPECT_FALSE(next->isPlaying());

        // The panel does not block: chooseClicked() returns with it open, the test answers it by
        // hand, and the effects are checked after drain().
        c.page->chooseClicked();
        ASSERT_TRUE(panel->finish(chosen.string()));
        drain();
        EXPECT_EQ(c.page->location(), chosen.string());
        EXPECT_EQ(c.page->chooseButton->text(), QString::fromStdString(chosen.string()));
        EXPECT_EQ(c.page->returnKeyOwner(), c.returnAfterChoice);
        // The skip button must give up the default mark together with Return, or it would still
        // look like the answer to Return while a choice is waiting to be used.
        EXPECT_FALSE(c.page->skipButton->isDefault());
        EXPECT_DOUBLE_EQ(next->opacity(), 1.0);
        EXPECT_TRUE(next->isPlaying());

        // A cancelled panel keeps the choice.
        c.page->chooseClicked();
        ASSERT_TRUE(panel->cancel());
        drain();
        // The second panel closed without a folder, so location_ must still hold the first answer
        // and not be emptied.
        EXPECT_EQ(c.page->location(), chosen.string());
    }
}

TEST_F(SetupPages, KeepDefaultWritesNothing) {
    FTUEController& c = showController();
    auto* save = goTo<FTUEThirdView>();
    ASSERT_NE(save, nullptr);
    const int index = c.index();
    pressReturn();  // Return is "Keep default" before a choice
    EXPECT_EQ(c.index(), index + 1);
    EXPECT_EQ(storedLocation(*toolSettings), std::nullopt);
    // Both places are checked: the stored setting above, and here what was written to the
    // desktop's own screenshot tool.
    EXPECT_TRUE(toolFolder->writes.empty());
}

TEST_F(SetupPages, AChosenSaveLocationIsStoredOnceOnReturn) {
    FTUEController& c = showController();
    auto* save = goTo<FTUEThirdView>();
    ASSERT_NE(save, nullptr);
    const int index = c.index();
    // The dimmed animation does nothing before a choice.
    QTest::mouseClick(save->nextButton->playerView(), Qt::LeftButton);
    EXPECT_EQ(c.index(), index);

    const std::filesystem::path chosen = makeFolder("shots");
    save->chooseClicked();
    ASSERT_TRUE(panel->finish(chosen.string()));
    drain();
    // With a folder chosen, Return belongs to nextKeyEquivalent, whose click runs nextClicked():
    // the folder is stored, then the page advances.
    pressReturn();
    EXPECT_EQ(c.index(), index + 1);
    EXPECT_EQ(storedLocation(*toolSettings), chosen.string());
    // Read back through the data source too, as the pages that follow would see it.
    EXPECT_EQ(GlimmoraDataSource::systemScreenshotLocation(), chosen.string());
}

TEST_F(SetupPages, TheSaveLocationTextSaysOnlyWhatIsKnown) {
    // With a setting of its own the desktop tool answers for certain, so isKnownSaveLocation()
    // holds and the text may say "are saved to".
    toolFolder->hasSetting = true;
    toolFolder->value = "/srv/shots";
    EXPECT_EQ(FTUEThirdView::saveLocationText(), QStringLiteral("Your screenshots are saved to /srv/shots"));
    // Without that setting the place comes from the stored location, which only says where to
    // look, so the wording changes along with the path.
    toolFolder->hasSetting = false;
    toolSettings->setValue(screencapture::kLocationKey, defaults::Value::text("/srv/other"));
    EXPECT_EQ(FTUEThirdView::saveLocationText(), QStringLiteral("Glimmora looks for new screenshots in /srv/other"));
}

TEST_F(SetupPages, UseYourScreenshotFolderTakesTheSaveLocationAsItIsNow) {
    const std::filesystem::path saved = makeFolder("saved-here", {"one.png"});
    FTUEController& c = showController();
    auto* save = goTo<FTUEThirdView>();
    ASSERT_NE(save, nullptr);
    // A location chosen on the page before counts.
    save->chooseClicked();
    ASSERT_TRUE(panel->finish(saved.string()));
    drain();
    // Stores the folder and moves to the folder page. That page was built earlier, together with
    // the others, so a location remembered at construction would be out of date by now.
    save->nextClicked();
    auto* folder = dynamic_cast<FTUEFolderView*>(c.currentPage());
    ASSERT_NE(folder, nullptr);
    // Before a choice this button takes the save location itself; it has to find the folder stored
    // just above.
    folder->skipButton->click();
    EXPECT_NE(dynamic_cast<FTUEFourthView*>(c.currentPage()), nullptr);
    // Exactly one folder was added, and it is also the selected one, so the walkthrough leaves the
    // user with something to search.
    ASSERT_EQ(model->directories().value().size(), 1u);
    EXPECT_EQ(model->selectedDirectoryIndex(), 0u);
    EXPECT_NE(model->selectedDataSource(), nullptr);
    EXPECT_EQ(model->directoryForURL(saved.string()).has_value(), true);
}

TEST_F(SetupPages, UseYourScreenshotFolderWithoutAChoiceTakesTheDefault) {
    // No location stored and no tool setting: the default folder, here the pictures folder.
    const std::filesystem::path pictures = makeFolder("Pictures");
    const std::string config = (dir.path() / "config").string();
    testsupport::ScopedEnvironment configHome("XDG_CONFIG_HOME", config.c_str());
    // The directory has to exist first, because an output stream creates a file but not the
    // directories above it.
    std::filesystem::create_directories(dir.path() / "config");
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the next line has it read.
    std::ofstream(dir.path() / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << pictures.string() << "\"\n";
    // Settles the starting point: if the default did not resolve to this folder, the later checks
    // would say nothing about the button.
    ASSERT_EQ(GlimmoraDataSource::systemScreenshotLocation(), pictures.string());
    FTUEController& c = showController();
    auto* folder = goTo<FTUEFolderView>();
    ASSERT_NE(folder, nullptr);
    pressReturn();  // Return is "Use your screenshot folder" before a choice
    EXPECT_NE(dynamic_cast<FTUEFourthView*>(c.currentPage()), nullptr);
    ASSERT_TRUE(model->directoryForURL(pictures.string()).has_value());
    EXPECT_EQ(model->selectedDirectoryIndex(), 0u);
}

TEST_F(SetupPages, AFolderThatCannotBeAddedKeepsThePageAndSaysSo) {
    // This folder is never created, so adding it as a search folder must fail.
    toolSettings->setValue(screencapture::kLocationKey, defaults::Value::text((dir.path() / "missing").string()));
    FTUEController& c = showController();
    auto* folder = goTo<FTUEFolderView>();
    ASSERT_NE(folder, nullptr);
    const int index = c.index();
    folder->skipButton->click();
    EXPECT_EQ(c.index(), index) << "stays";
    EXPECT_TRUE(model->directories().value().empty());
    // Just the start is compared; the message stands where the subtitle was.
    EXPECT_TRUE(labelText(folder->subtitleLabel).startsWith(QStringLiteral("Glimmora cannot search")))
        << labelText(folder->subtitleLabel).toStdString();

    // Choosing another folder puts the page right, and moving on takes it.
    const std::filesystem::path good = makeFolder("good", {"a.png"});
    folder->chooseClicked();
    ASSERT_TRUE(panel->finish(good.string()));
    drain();
    // The choice alone brings the ordinary subtitle back, before anything is added, so an old
    // problem is not shown beside a new folder.
    EXPECT_EQ(labelText(folder->subtitleLabel),
              QStringLiteral("Give the directory that you want Glimmora to search your images from"));
    // With a folder chosen Return does nothing here; the animation moves on.
    pressReturn();
    // returnKeyOwner() is null now, so the press finds no button and the index stays.
    EXPECT_EQ(c.index(), index);
    QTest::mouseClick(folder->nextButton->playerView(), Qt::LeftButton);
    EXPECT_EQ(c.index(), index + 1);
    ASSERT_TRUE(model->directoryForURL(good.string()).has_value());
    EXPECT_EQ(model->selectedDirectoryIndex(), 0u);
}

TEST_F(SetupPages, StoredLocationsAreReadAsFolders) {
    const std::string home = QDir::homePath().toStdString();
    struct Case {
        std::string stored;
        std::optional<std::string> folder;
    };
    // Accepted are absolute paths and the user's own home, "~" alone or followed by a slash:
    // "~/Pictures/Shots" becomes the home path plus "/Pictures/Shots". Relative paths give no
    // folder, as nothing says what they are relative to, and neither does "~other", which is not
    // expanded.
    const Case cases[] = {
        {"/srv/shots", "/srv/shots"},
        {"~", home},
        {"~/Pictures/Shots", home + "/Pictures/Shots"},
        {"Pictures/Shots", std::nullopt},
        {"./shots", std::nullopt},
        {"~other/shots", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FTUEFolderView::folderForStoredLocation(c.stored), c.folder) << c.stored;
    }
}

TEST_F(SetupPages, ReturnOnTheLastPageIsYesAndNopeTurnsLaunchAtLoginOff) {
    FTUEController& c = showController();
    auto* last = goTo<FTUEFourthView>();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->yesButton->text(), QStringLiteral("Yes, please!"));
    EXPECT_EQ(last->noButton->text(), QStringLiteral("Nope \U0001F643"));
    EXPECT_EQ(last->yesButton->width(), 100);
    EXPECT_EQ(last->noButton->width(), 100);
    int finished = 0;
    c.setDelegate([&] { ++finished; });
    pressReturn();
    EXPECT_TRUE(login.hasStartAtLogin());
    EXPECT_TRUE(std::filesystem::exists(login.entryPath()));
    // The same press that turned launch at login on also left the last page, so the delegate hears
    // of the end once.
    EXPECT_EQ(finished, 1);

    // "Nope" turns it off, also when it is already off, and moves on.
    int advanced = 0;
    // Replaces the controller's callback, so the page can be pressed again after the walkthrough
    // has ended and its advances counted by themselves.
    last->onAdvance = [&] { ++advanced; };
    last->noButton->click();
    last->noButton->click();
    EXPECT_FALSE(login.hasStartAtLogin());
    EXPECT_FALSE(std::filesystem::exists(login.entryPath()));
    // One for each click: the second had nothing left to turn off but still moves on.
    EXPECT_EQ(advanced, 2);
}

TEST_F(SetupPages, APanelAnsweringAfterThePageIsGoneChangesNothing) {
    makeController();
    auto* save = dynamic_cast<FTUEThirdView*>(controller->views()[3]);
    ASSERT_NE(save, nullptr);
    save->chooseClicked();
    // The panel is still open at this point, so its answer arrives with no page to receive it. It
    // must neither touch the destroyed page nor store anything.
    controller.reset();  // the walkthrough and its pages are gone
    ASSERT_TRUE(panel->finish(makeFolder("late").string()));
    drain();
    EXPECT_EQ(storedLocation(*toolSettings), std::nullopt);

    // A walkthrough that moved on keeps the late choice on the page and does no more.
    FTUEController& c = showController();
    auto* page = goTo<FTUEThirdView>();
    ASSERT_NE(page, nullptr);
    page->chooseClicked();
    // Leaves the page with its panel open; the page itself lives on, hidden, as long as the
    // controller does.
    page->skipClicked();
    const int index = c.index();
    ASSERT_TRUE(panel->finish(makeFolder("later").string()));
    drain();
    // The late answer sets the page's location and does not call nextClicked(), so nothing is
    // stored and the page now on show stays.
    EXPECT_EQ(c.index(), index);
    EXPECT_EQ(storedLocation(*toolSettings), std::nullopt);
}

}  // namespace
}  // namespace glimmora::ftue
