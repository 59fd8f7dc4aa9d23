/*
 * Checks the settings menu: the folder entries it is built from, the text its Share entries send,
 * and the menu itself, both alone and opened from the main window's button. Share is filled in
 * late by a lookup, so the fixture supplies services whose lookup blocks on a gate until release()
 * opens it. That lets a test look at the menu before and after the delivery, or destroy it in
 * between. Tests that leave the gate shut rely on TearDown to open it.
 */
#include "shell/app/SettingsMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QToolButton>

#include <atomic>
#include <future>

#include "shell/app/MainWindowController.h"
#include "shell/app/PromotionShareServices.h"
#include "shell/app/GlimmoraApplication.h"
#include "testsupport/ModelFixture.h"
#include "testsupport/TestApplication.h"
#include "shell/views/MainWindowView.h"
#include "shell/views/SearchHeaderView.h"

namespace glimmora {
namespace {

// Evaluated for its side effect while the program's statics are set up, before the tests run; the
// value itself is not read.
[[maybe_unused]] const bool application = testsupport::installTestApplication<GlimmoraApplication>();

QStringList titles(const QMenu& menu) {
    QStringList list;
    // Separators become "-", so one list comparison covers both the order and the grouping.
    for (QAction* action : menu.actions()) list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

// Matches the exact text and returns the first hit, or nullptr when no item has that title.
QAction* item(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (action->text() == title) return action;
    }
    return nullptr;
}

TEST(FolderMenuEntries, NamesAreTheLastComponentDecodedStrictly) {
    // Two of the five must drop out: %zz is not a hex escape, and %C3 alone decodes to the first
    // byte of a two-byte UTF-8 sequence. The slash after Caf%C3%A9 must not empty the name.
    const std::vector<Directory> folders = {
        {"/home/a/Screen%20Shots", "b1"}, {"/home/a/bad%zzname", "b2"}, {"/home/a/Caf%C3%A9/", "b3"},
        {"/home/a/half%C3", "b4"},         {"/home/a/plain", "b5"},
    };
    // The 4 is an index into folders, not into the result: with b2 and b4 left out, "plain" moves
    // from position 4 to entry 2 and must still carry the mark.
    const std::vector<FolderMenuEntry> entries = folderMenuEntries(folders, 4);
    ASSERT_EQ(entries.size(), 3u) << "an invalid escape or bytes that are not UTF-8 leave the folder out";
    EXPECT_EQ(entries[0].title, "Screen Shots");
    EXPECT_EQ(entries[1].title, "Café");
    EXPECT_EQ(entries[2].title, "plain");
    EXPECT_EQ(entries[2].directory, folders[4]);
    EXPECT_FALSE(entries[0].checked);
    EXPECT_FALSE(entries[1].checked);
    EXPECT_TRUE(entries[2].checked) << "the mark follows the position in the whole list";

    EXPECT_TRUE(folderMenuEntries({}, std::nullopt).empty());
    for (const FolderMenuEntry& entry : folderMenuEntries(folders, std::nullopt)) EXPECT_FALSE(entry.checked);
}

TEST(PromotionShareServices, TheTextRecommendsTheLinuxToolAndEndsInALink) {
    const std::string text = PromotionShareServices::promotionalText();
    const std::string lead =
        "You should try Glimmora - the ultimate screenshot tool for Linux! Get 50% off with my link: ";
    // rfind with position 0 can match just at the start, so this is a prefix test. It is an ASSERT
    // because substr below throws when the text is shorter than the lead.
    ASSERT_EQ(text.rfind(lead, 0), 0u);
    EXPECT_EQ(text.substr(lead.size()).rfind("https://", 0), 0u);
    EXPECT_EQ(text.find(' ', lead.size()), std::string::npos) << "the link is the rest of the text";
}

// Builds a SettingsMenu on the model fixture's data source with share services held at a gate. The
// lookup's lambda captures the fixture and writes its counters and strings, so it has to finish
// while the fixture still exists.
class SettingsMenuTest : public testsupport::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        testsupport::testApplication<QApplication>();
        launch();
    }
    void TearDown() override {
        release();  // a lookup still waiting ends
        // The menu was made with the helper's shared data source, so it goes before the base class
        // takes the model down.
        menu.reset();
        ModelFixture::TearDown();
    }
    // "Share" entries come from a lookup the test releases.
    std::shared_ptr<PromotionShareServices> gatedServices() {
        return std::make_shared<PromotionShareServices>([this](std::string_view text) {
            // Counted before the wait, so lookups tells how many have begun, not how many have
            // ended.
            ++lookups;
            lookedUpText = std::string(text);
            gate.wait();
            sharing::TextSharingService mail;
            mail.id = "email";
            mail.title = "Email";
            mail.action = [this](std::string_view shared) {
                sharedText = std::string(shared);
                return true;
            };
            // The last of the real desktop services; the Share test expects it to be titled "Copy"
            // and to fill the clipboard.
            sharing::TextSharingService copy = PromotionShareServices::desktopServices(text).back();
            return PromotionShareServices::Services{mail, copy};
        });
    }
    SettingsMenu& make(SettingsMenu::Actions actions = {}) {
        services = gatedServices();
        menu = std::make_unique<SettingsMenu>(helper->sharedDataSource(), std::move(actions), services);
        return *menu;
    }

    void release() {
        // Tests and TearDown both call release(), and a second set_value on the same promise would
        // throw.
        if (!releasedOnce) released.set_value();
        releasedOnce = true;
    }

    std::promise<void> released;
    bool releasedOnce = false;
    // Initialised from released, which therefore has to be declared above it. A future can be
    // taken from a promise once, while the shared one can be waited on by several lookups.
    std::shared_future<void> gate = released.get_future().share();
    std::atomic<int> lookups{0};
    std::string lookedUpText;
    std::string sharedText;
    std::shared_ptr<PromotionShareServices> services;
    std::unique_ptr<SettingsMenu> menu;
};

TEST_F(SettingsMenuTest, TheItemsInTheirOrderWithTheFoldersAndTheSelectionOfThatMoment) {
    int preferences = 0, help = 0, quit = 0;
    SettingsMenu::Actions actions;
    actions.openPreferences = [&] { ++preferences; };
    actions.openHelp = [&] { ++help; };
    actions.quitApp = [&] { ++quit; };
    SettingsMenu& settings = make(std::move(actions));
    for (const char* name : {"Alpha", "Beta", "Gamma"}) ASSERT_TRUE(model->addDirectory(makeFolder(name).string()));
    model->selectDirectory(model->directories().value()[1]);

    // Beta, at index 1, was selected before this call, so the mark is expected there.
    const std::unique_ptr<QMenu> built = settings.makeSettingsMenu();
    EXPECT_EQ(titles(*built), (QStringList{"Preferences...", "Help", "-", "Folders", "Share", "-", "About", "Quit"}));
    QAction* folders = item(*built, "Folders");
    ASSERT_NE(folders->menu(), nullptr);
    const QMenu& foldersMenu = *folders->menu();
    EXPECT_EQ(titles(foldersMenu), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_FALSE(foldersMenu.actions()[0]->isChecked());
    EXPECT_TRUE(foldersMenu.actions()[1]->isChecked());
    EXPECT_FALSE(foldersMenu.actions()[2]->isChecked());

    // Triggering an entry selects its folder in the model: Gamma is entry 2 and becomes index 2.
    foldersMenu.actions()[2]->trigger();
    EXPECT_EQ(model->selectedDirectoryIndex(), std::optional<std::size_t>(2));
    item(*built, "Preferences...")->trigger();
    item(*built, "Help")->trigger();
    item(*built, "Quit")->trigger();
    EXPECT_EQ(preferences, 1);
    EXPECT_EQ(help, 1);
    EXPECT_EQ(quit, 1);

    // The next menu shows the new selection.
    const std::unique_ptr<QMenu> next = settings.makeSettingsMenu(true);
    EXPECT_TRUE(item(*next, "Folders")->menu()->actions()[2]->isChecked());
    EXPECT_FALSE(item(*next, "Folders")->menu()->actions()[1]->isChecked());
    // The plain menu has eight entries, separators included, so mid(8) leaves what the argument
    // true added.
    EXPECT_EQ(titles(*next).mid(8), (QStringList{"-", "Debug..."})) << "Shift adds the debug window's item";
}

TEST_F(SettingsMenuTest, WithoutFoldersTheFoldersSubmenuIsEmpty) {
    // The gate stays shut here, so the Folders submenu has to be there without waiting for Share.
    const std::unique_ptr<QMenu> built = make().makeSettingsMenu();
    EXPECT_TRUE(item(*built, "Folders")->menu()->actions().isEmpty());
}

TEST_F(SettingsMenuTest, ShareIsFilledWhileTheMenuIsOpenAndTheLookupIsMadeOnce) {
    SettingsMenu& settings = make();
    std::vector<QMenu*> announced;
    // Records the menus in the order they are announced: the menu itself first, the Share submenu
    // once it has been filled.
    settings.willShowMenu = [&](QMenu* shown) { announced.push_back(shown); };
    QMenu* open = settings.popUp(QPoint(100, 100));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(settings.openMenu(), open);
    EXPECT_EQ(announced.front(), open);
    QAction* share = item(*open, "Share");
    ASSERT_NE(share, nullptr);
    // While the lookup waits, the item is present but disabled and has no submenu.
    EXPECT_FALSE(share->isEnabled());
    EXPECT_EQ(share->menu(), nullptr);

    release();
    // The delivery comes through the main queue some time after the gate opens, so the test has to
    // wait for it.
    ASSERT_TRUE(waitUntil([&] { return share->isEnabled(); }));
    EXPECT_TRUE(open->isVisible()) << "filled while open";
    ASSERT_NE(share->menu(), nullptr);
    EXPECT_EQ(titles(*share->menu()), (QStringList{"Email", "Copy"}));
    EXPECT_EQ(announced.back(), share->menu()) << "the late submenu is one of our own windows too";
    EXPECT_EQ(lookedUpText, PromotionShareServices::promotionalText());

    share->menu()->actions()[0]->trigger();
    EXPECT_EQ(sharedText, PromotionShareServices::promotionalText());
    share->menu()->actions()[1]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), PromotionShareServices::promotionalText());

    // A second menu reuses the list, still through the main queue.
    const std::unique_ptr<QMenu> second = settings.makeSettingsMenu();
    // The list is known by now, yet the new menu still starts with Share disabled, because the
    // delivery is queued and not made during the build. The count staying at 1 shows that the list
    // was reused.
    EXPECT_FALSE(item(*second, "Share")->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return item(*second, "Share")->isEnabled(); }));
    EXPECT_EQ(lookups.load(), 1);
    open->close();
}

TEST_F(SettingsMenuTest, ALookupThatEndsAfterTheMenuWentFillsNothing) {
    SettingsMenu& settings = make();
    // Destroys the menu at once, while the gate still holds back the lookup's result.
    settings.makeSettingsMenu().reset();
    release();
    // A count of 1 says that the lookup has begun, not that its result was delivered, hence the
    // extra time on the loop afterwards.
    mainLoop.runUntil([&] { return lookups.load() == 1; }, std::chrono::seconds(5));
    mainLoop.runFor(std::chrono::milliseconds(50));  // the delivery finds no menu
    // No menu is left to inspect; the test passes by getting here after the late delivery.
    SUCCEED();
}

TEST_F(SettingsMenuTest, TheSettingsButtonOpensTheMenuWhereItWasReleasedAndNeverTakesTheFocus) {
    // Opened first, so a lookup made for the controller's menu passes the gate without blocking.
    release();
    MainWindowController::Options options;
    options.defaults = store;
    options.shareServices = gatedServices();
    // A fixed point stands in for the real pointer, so the menu's position can be compared below.
    options.pointerLocation = [] { return QPoint(321, 123); };
    MainWindowController controller(*helper, options);
    QToolButton* button = controller.mainWindowView().headerView()->settingsButton();
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << "Space would press it";
    controller.showWindow();
    button->click();
    QMenu* open = controller.settingsMenu().openMenu();
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    EXPECT_TRUE(controller.hider().isTransientWindow(open->windowHandle())) << "the menu keeps the window up";
    EXPECT_EQ(titles(*open).first(), "Preferences...");
    EXPECT_TRUE(open->geometry().contains(QPoint(321, 123)) || open->pos() == QPoint(321, 123));

    int preferences = 0;
    // Set while the menu is already open, so its item has to reach a callback that was installed
    // after the menu was built.
    controller.setDidTapPreferences([&] { ++preferences; });
    item(*open, "Preferences...")->trigger();
    EXPECT_EQ(preferences, 1);
    open->close();
}

}  // namespace
}  // namespace glimmora
