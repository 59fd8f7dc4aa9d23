/*
 * Runs an AppDelegate whose collaborators are supplied through its Services struct as lambdas that
 * build fakes. makeDelegate() hands each fake to the delegate and keeps a raw pointer to it, so a
 * test can fire the blocks the delegate installed, set visibility by hand and look at the result.
 * Window actions land as text in one shared Log, and usage events are read from the fixture's
 * reporter, so order and count can both be compared. The firstLaunch and help flags must be set
 * before makeDelegate(), because they decide which services exist at all.
 */
#include "shell/app/AppDelegate.h"

#include <gtest/gtest.h>

#include "platform/autostart/RFStartAtLoginController.h"
#include "platform/reporting/UsageReporter.h"
#include "platform/shortcut/FakeShortcutBinder.h"
#include "platform/shortcut/ShortcutDefaults.h"
#include "shell/app/GlimmoraApplication.h"
#include "testsupport/ModelFixture.h"
#include "testsupport/TestApplication.h"

namespace glimmora {
namespace {

// The application's own class, so the tests see what the application does.
[[maybe_unused]] const bool application = testsupport::installTestApplication<GlimmoraApplication>();

// One flat list shared by reference between the fakes and the service lambdas, so a single
// comparison checks the order of actions across different objects.
struct Log {
    std::vector<std::string> entries;
    void add(std::string entry) { entries.push_back(std::move(entry)); }
};

// Usage events go into the same log as the window actions, so their order shows.
class LoggingUsageReporter final : public reporting::UsageReporter {
public:
    explicit LoggingUsageReporter(Log& log) : log_(log) {}
    // Attributes are dropped; the "event " prefix keeps usage events apart from window actions in
    // the same list.
    void record(std::string_view name, const reporting::Attributes&) override { log_.add("event " + std::string(name)); }

private:
    // Held by reference, so the reporter must not stay installed as the shared one after the
    // fixture's log is gone.
    Log& log_;
};

// Stands in for both the preferences and the walkthrough window, told apart by the name in its log
// entries. The public flag lets a test put the window away without leaving a log entry.
class FakeWindow : public AppWindow {
public:
    FakeWindow(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    bool isVisible() const override { return visible; }
    // Logs even when the window is already visible, so a superfluous show turns up in the compared
    // list.
    void showWindow() override {
        visible = true;
        log_.add("show " + name_);
    }
    bool visible = false;

protected:
    Log& log_;
    std::string name_;
};

// Keeps the blocks it is given, so a test can act as the user who taps Preferences or Help, and
// answers the deactivation question from a preset age instead of a clock.
class FakeSearchWindow : public SearchWindow {
public:
    explicit FakeSearchWindow(Log& log) : log_(log) {}
    bool isVisible() const override { return visible; }
    void showWindow() override {
        visible = true;
        log_.add("show search");
    }
    void hideWindow() override {
        visible = false;
        log_.add("hide search");
    }
    void setDidTapPreferences(std::function<void()> block) override { didTapPreferences = std::move(block); }
    void setOpenHelpBlock(std::function<void()> block) override { openHelp = std::move(block); }
    // With no age set the window was not hidden by losing activation, and the answer is false for
    // any span. The bound is inclusive: an age equal to the span still counts.
    bool hidByDeactivationWithin(std::chrono::milliseconds within) const override {
        return hiddenByDeactivationAgo && *hiddenByDeactivationAgo <= within;
    }
    bool visible = false;
    std::optional<std::chrono::milliseconds> hiddenByDeactivationAgo;
    std::function<void()> didTapPreferences;
    std::function<void()> openHelp;

private:
    Log& log_;
};

// Holds the open and close blocks for the tests to call. Removal leaves only a log entry; the
// object itself lives on with its owner.
class FakeStatusItem : public StatusItem {
public:
    explicit FakeStatusItem(Log& log) : log_(log) {}
    void setOpenWindow(std::function<void()> block) override { openWindow = std::move(block); }
    void setCloseWindow(std::function<void()> block) override { closeWindow = std::move(block); }
    void remove() override { log_.add("remove status item"); }
    std::function<void()> openWindow;
    std::function<void()> closeWindow;

private:
    Log& log_;
};

class AppDelegateTest : public testsupport::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        testsupport::testApplication<QApplication>();
    }
    // The delegate goes before the base fixture is torn down, since it works with the fixture's
    // store and a helper built from collaborators().
    void TearDown() override {
        delegate.reset();
        ModelFixture::TearDown();
    }

    // Fills every service with a fake and builds the delegate without launching it; a test calls
    // applicationDidFinishLaunching() itself. On a second call the new delegate is constructed
    // before the old one is destroyed, unless the test resets the old one first.
    AppDelegate& makeDelegate() {
        AppDelegate::Services s;
        s.defaults = store;
        s.startReporting = [this] { log.add("start reporting"); };
        // The key goes into the log so that the launch test sees which shortcut is bound. The
        // action is kept inside the fake, where press() can run it.
        s.makeShortcutBinder = [this](std::shared_ptr<defaults::UserDefaults>, std::string key,
                                      std::function<void()> action) {
            log.add("bind " + key);
            auto b = std::make_unique<shortcut::FakeShortcutBinder>(std::move(action));
            // The raw pointer has to be taken before the unique_ptr is returned, because ownership
            // leaves with it. The other factories below do the same.
            binder = b.get();
            return b;
        };
        s.makeDataSourceHelper = [this] {
            log.add("model");
            return std::make_unique<GlimmoraDataSourceHelper>(collaborators());
        };
        s.makeSearchWindow = [this](GlimmoraDataSourceHelper&) {
            log.add("search window");
            auto w = std::make_unique<FakeSearchWindow>(log);
            search = w.get();
            return w;
        };
        s.makeStatusItem = [this](GlimmoraDataSourceHelper&) {
            log.add("status item");
            auto item = std::make_unique<FakeStatusItem>(log);
            status = item.get();
            return item;
        };
        // Creation is counted, not logged: a window brought forward and a window rebuilt would
        // otherwise look alike in the log.
        s.makePreferencesWindow = [this](GlimmoraDataSourceHelper&) {
            ++preferencesMade;
            auto w = std::make_unique<FakeWindow>(log, "preferences");
            preferences = w.get();
            return w;
        };
        // Outside a first launch this service stays empty, and the delegate goes straight to the
        // search window.
        if (firstLaunch) {
            s.showWalkthroughIfNecessary = [this](GlimmoraDataSourceHelper&,
                                                  std::function<void()> didFinish) -> std::unique_ptr<AppWindow> {
                walkthroughDidFinish = std::move(didFinish);
                auto w = std::make_unique<FakeWindow>(log, "walkthrough");
                // The launch walkthrough is already on screen when it is returned. The one made
                // for Help below comes back hidden, and showing it is left to the delegate.
                w->showWindow();
                walkthrough = w.get();
                return w;
            };
        }
        // Without this flag there is no walkthrough to make, which is the case where Help must do
        // nothing.
        if (help) {
            s.makeWalkthrough = [this](GlimmoraDataSourceHelper&) -> std::unique_ptr<AppWindow> {
                ++walkthroughsMade;
                auto w = std::make_unique<FakeWindow>(log, "walkthrough");
                walkthrough = w.get();
                return w;
            };
        }
        s.activateApplication = [this] { log.add("activate"); };
        // This and the pointer service read the fixture's fields at the time of the call, so a
        // test can move the status item or the pointer after the delegate exists.
        s.statusItemWindowFrame = [this] { return statusFrame; };
        s.pointerLocation = [this] { return pointer; };
        // A plain pointer to the fixture's own controller, which therefore has to outlive the
        // delegate.
        s.startAtLogin = &login;
        s.showNotice = [this](const std::string& text) { log.add("notice: " + text); };
        delegate = std::make_unique<AppDelegate>(std::move(s));
        return *delegate;
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& e : reporter->events()) names.push_back(e.name);
        return names;
    }

    Log log;
    testsupport::TempDir config;
    // Built from config.path(), so it must be declared after config; members are initialised in
    // declaration order.
    autostart::RFStartAtLoginController login{store, config.path(), "/usr/bin/glimmora"};
    bool firstLaunch = false;
    bool help = false;
    int walkthroughsMade = 0;
    // Empty stands for a status item whose place on the screen is unknown.
    std::optional<QRect> statusFrame;
    QPoint pointer;
    // These pointers own nothing. They are null until the matching factory has run and are valid
    // only while the delegate keeps the object; preferences and walkthrough move on to the newest
    // window at each rebuild.
    shortcut::FakeShortcutBinder* binder = nullptr;
    FakeSearchWindow* search = nullptr;
    FakeStatusItem* status = nullptr;
    FakeWindow* preferences = nullptr;
    FakeWindow* walkthrough = nullptr;
    std::function<void()> walkthroughDidFinish;
    int preferencesMade = 0;
    std::unique_ptr<AppDelegate> delegate;
};

// The log must match entry for entry, so the absence of "activate" after "show search" is part of
// the check.
TEST_F(AppDelegateTest, LaunchRunsInOrderAndShowsTheSearchWindowWithoutActivating) {
    makeDelegate().applicationDidFinishLaunching();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"start reporting", "bind GlimmoraWindowShortcut", "model",
                                                     "search window", "status item", "show search"}));
    EXPECT_TRUE(store->boolForKey("NSApplicationCrashOnExceptions"));
    // boolForKey() also sees registered defaults, while storedKeys() lists what was written. Only
    // the two together show that the value is registered and not saved.
    const auto stored = store->storedKeys();
    EXPECT_EQ(std::find(stored.begin(), stored.end(), "NSApplicationCrashOnExceptions"), stored.end())
        << "registered, never stored";
    // Nothing was stored for the shortcut in this test, so this text is the default.
    EXPECT_EQ(shortcut::storedShortcutText(*store), "Ctrl+Alt+S");
    EXPECT_FALSE(store->objectForKey("dontShowStartAtLoginPrompt"));
}

// A string under a key that should hold the folder list makes the settings damaged. The launch
// logs its usual six entries and the notice comes seventh, after "show search".
TEST_F(AppDelegateTest, SettingsThatWereSetAsideAreToldOnceAfterTheWindowsAreUp) {
    store->setString("SavedDirectoriesDataKey", "text where the folder list belongs");
    makeDelegate().applicationDidFinishLaunching();
    ASSERT_EQ(log.entries.size(), 7u);
    EXPECT_EQ(log.entries[5], "show search");
    // rfind() with position 0 can match only at the very start, so this is a prefix test that
    // leaves the rest of the message free.
    EXPECT_EQ(log.entries[6].rfind("notice: Glimmora's settings file was damaged", 0), 0u) << log.entries[6];
    // The second launch runs on the same store with a new delegate, as a restart would. The log is
    // cleared so that only notices from this launch are counted.
    delegate.reset();
    log.entries.clear();
    makeDelegate().applicationDidFinishLaunching();  // the list was replaced: nothing more to tell
    EXPECT_EQ(std::count_if(log.entries.begin(), log.entries.end(),
                            [](const std::string& e) { return e.rfind("notice:", 0) == 0; }),
              0);
}

TEST_F(AppDelegateTest, AFirstLaunchShowsTheWalkthroughAndItsEndTheSearchWindow) {
    firstLaunch = true;
    makeDelegate().applicationDidFinishLaunching();
    EXPECT_FALSE(search->visible);
    EXPECT_TRUE(walkthrough->visible);
    log.entries.clear();
    ASSERT_TRUE(walkthroughDidFinish) << "the launch walkthrough has no way to report its end";
    // Unlike an ordinary launch, the end of the walkthrough both shows the search window and
    // activates the application.
    walkthroughDidFinish();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"show search", "activate"}));
    log.entries.clear();
    delegate->ftueDidFinish();  // already open: nothing
    EXPECT_TRUE(log.entries.empty());
}

// The launch leaves the window visible, so the first press closes it and the second opens it. Only
// the opening activates the application.
TEST_F(AppDelegateTest, TheShortcutTogglesTheWindowAndRecordsAfterwards) {
    makeDelegate().applicationDidFinishLaunching();
    log.entries.clear();
    const auto logging = std::make_shared<LoggingUsageReporter>(log);
    // Swapped in after the launch, so the log holds just what the two presses cause.
    reporting::Reporting::setShared(logging);
    binder->press();
    binder->press();
    // The fixture's reporter goes back before the comparison, because the logging one refers to a
    // log that ends with this test.
    reporting::Reporting::setShared(reporter);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"hide search", "event keyboard_shortcut_close", "show search",
                                                     "activate", "event keyboard_shortcut_open"}))
        << "each event after its window action";
}

// The frame covers x from 100 to 124 and y from 0 to 24. Its left, right and bottom borders count
// as outside, while y = 0 at the top still opens.
TEST_F(AppDelegateTest, TheStatusItemClickOpensOnlyInsideItsWindowOrWithoutOne) {
    makeDelegate().applicationDidFinishLaunching();
    search->hideWindow();
    struct Case {
        const char* name;
        std::optional<QRect> frame;
        QPoint pointer;
        bool opens;
    };
    const Case cases[] = {
        {"inside", QRect(100, 0, 24, 24), {110, 10}, true},
        {"top edge", QRect(100, 0, 24, 24), {110, 0}, true},
        {"bottom edge", QRect(100, 0, 24, 24), {110, 24}, false},
        {"left edge", QRect(100, 0, 24, 24), {100, 10}, false},
        {"right edge", QRect(100, 0, 24, 24), {124, 10}, false},
        {"elsewhere", QRect(100, 0, 24, 24), {500, 500}, false},
        // A StatusNotifierItem host tells no geometry; its activation is a real click.
        {"tray without geometry", std::nullopt, {500, 500}, true},
    };
    for (const Case& c : cases) {
        // Setting the flag directly leaves hiddenByDeactivationAgo empty, so the frame alone
        // decides these cases.
        search->visible = false;
        statusFrame = c.frame;
        pointer = c.pointer;
        const auto before = reporter->events().size();
        delegate->showPopup();
        EXPECT_EQ(search->visible, c.opens) << c.name;
        // A click outside the frame is ignored altogether: no window and no event. Events pile up
        // over the loop, hence the comparison with the count taken before the click.
        EXPECT_EQ(reporter->events().size(), before + (c.opens ? 1 : 0)) << c.name;
    }
    search->visible = true;
    delegate->showPopup();  // visible: closes, wherever the pointer is
    EXPECT_FALSE(search->visible);
    EXPECT_EQ(reporter->events().back().name, "status_bar_click_close");
    // The three openings are "inside", "top edge" and "tray without geometry".
    EXPECT_EQ(reporter->events(std::string_view("status_bar_click_open")).size(), 3u);
}

// Pressing the tray icon can take the activation from the window and hide it before the click
// arrives. The delegate then finds a hidden window and would reopen it, so a recent hide by
// deactivation makes the click count as a close.
TEST_F(AppDelegateTest, ATrayClickRightAfterItsPressHidTheWindowClosesInsteadOfReopening) {
    makeDelegate().applicationDidFinishLaunching();
    search->hideWindow();
    // The pointer lies inside the frame in every case, so a window that stays hidden is due to the
    // time since the hide and not to the geometry.
    statusFrame = QRect(100, 0, 24, 24);
    pointer = QPoint(110, 10);
    struct Case {
        const char* name;
        std::optional<std::chrono::milliseconds> hiddenAgo;
        bool opens;
    };
    const Case cases[] = {
        {"hid by deactivation just now", std::chrono::milliseconds(50), false},
        {"hid by deactivation at the limit", AppDelegate::kStatusItemClickAfterHide, false},
        {"hid by deactivation long ago", std::chrono::milliseconds(2000), true},
        {"hid otherwise", std::nullopt, true},
    };
    for (const Case& c : cases) {
        search->visible = false;
        search->hiddenByDeactivationAgo = c.hiddenAgo;
        const auto before = reporter->events().size();
        delegate->showPopup();
        EXPECT_EQ(search->visible, c.opens) << c.name;
        // A click taken as a close records its event although the window was already hidden, in
        // contrast to a click outside the frame, which records nothing.
        ASSERT_EQ(reporter->events().size(), before + 1) << c.name;
        EXPECT_EQ(reporter->events().back().name, c.opens ? "status_bar_click_open" : "status_bar_click_close")
            << c.name;
    }
}

// The status item's blocks ask for a state instead of toggling: four calls change the window only
// twice, and the repeated requests leave no trace in the log.
TEST_F(AppDelegateTest, StatusItemBlocksAndReopenAndTermination) {
    makeDelegate().applicationDidFinishLaunching();
    log.entries.clear();
    status->openWindow();  // visible: nothing
    status->closeWindow();
    status->closeWindow();  // hidden: nothing
    status->openWindow();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"hide search", "show search", "activate"}));
    // Reopening shows the window only if it is hidden, so it is put away first, and the log is
    // cleared after that to leave out the hide.
    search->hideWindow();
    log.entries.clear();
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    delegate->applicationWillTerminate();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"show search", "activate", "remove status item"}));
}

TEST_F(AppDelegateTest, PreferencesAreBroughtForwardWhileOpenAndRebuiltAfterwards) {
    makeDelegate().applicationDidFinishLaunching();
    search->didTapPreferences();
    search->didTapPreferences();
    EXPECT_EQ(preferencesMade, 1);
    // Imitates the user closing the window. The delegate goes by visibility, so the next tap
    // builds a new window, and preferences then points to that one.
    preferences->visible = false;
    search->didTapPreferences();
    EXPECT_EQ(preferencesMade, 2);
    EXPECT_TRUE(delegate->preferencesWindowController()->isVisible());
    log.entries.clear();
    // The help flag is off here, so the delegate has no service to make a walkthrough with.
    search->openHelp();  // no walkthrough yet on this system: nothing
    EXPECT_TRUE(log.entries.empty()) << "nothing shown, nothing activated";
    EXPECT_EQ(delegate->ftueWindowController(), nullptr);
    EXPECT_EQ(walkthroughsMade, 0);
    EXPECT_TRUE(delegate->preferencesWindowController()->isVisible()) << "the preferences stay";
}

TEST_F(AppDelegateTest, HelpOpensAWalkthroughAndReusesOnlyAVisibleOne) {
    help = true;
    makeDelegate().applicationDidFinishLaunching();
    log.entries.clear();
    search->openHelp();
    EXPECT_EQ(walkthroughsMade, 1);
    // The window was made hidden, so "show walkthrough" comes from the delegate, followed by the
    // activation.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"show walkthrough", "activate"}));
    EXPECT_EQ(delegate->ftueWindowController(), walkthrough);

    // Open: brought forward, not rebuilt.
    search->openHelp();
    EXPECT_EQ(walkthroughsMade, 1);
    // Put away: the next "Help" starts a fresh walkthrough.
    walkthrough->visible = false;
    // After this call walkthrough points to the second window, and the visibility checked below is
    // the new window's.
    search->openHelp();
    EXPECT_EQ(walkthroughsMade, 2);
    EXPECT_TRUE(walkthrough->visible);
}

TEST_F(AppDelegateTest, LoginStartAndClearingTheDefaults) {
    // Enabled before the launch, because launching is what records that the prompt is no longer
    // needed. The plain launch test above ends without that key.
    login.enableStartAtLogin();
    ASSERT_TRUE(login.hasStartAtLogin());
    makeDelegate().applicationDidFinishLaunching();
    EXPECT_TRUE(store->boolForKey("dontShowStartAtLoginPrompt"));

    store->setString(std::string(shortcut::kWindowShortcutKey), "Ctrl+Alt+K");
    // Clearing removes what was stored but leaves the defaults in force: the shortcut falls back
    // from Ctrl+Alt+K to Ctrl+Alt+S.
    delegate->clearAllData();
    EXPECT_TRUE(store->storedKeys().empty());
    EXPECT_EQ(shortcut::storedShortcutText(*store), "Ctrl+Alt+S");

    // A refusal of false leaves no entry at all instead of a stored false; true is written.
    delegate->dontStartAtLogin(false);
    EXPECT_FALSE(store->objectForKey("dontShowStartAtLoginPrompt"));
    delegate->dontStartAtLogin(true);
    EXPECT_TRUE(store->boolForKey("dontShowStartAtLoginPrompt"));
}

// The blocks are copied out first, since search and status point to objects handed to the
// delegate. Getting past both calls without a crash is the whole check.
TEST_F(AppDelegateTest, BlocksGivenAwayDoNothingOnceTheDelegateIsGone) {
    makeDelegate().applicationDidFinishLaunching();
    auto toggle = search->didTapPreferences;
    auto open = status->openWindow;
    delegate.reset();
    toggle();
    open();
    SUCCEED();
}

}  // namespace
}  // namespace glimmora
