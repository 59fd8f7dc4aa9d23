// The tray manager's decisions, headless: a fake tray, a virtual clock, a list the test
// publishes, thumbnails the test hands out and pop-ups that only record.
#include <gtest/gtest.h>

#include <QApplication>

#include <QImage>

#include "platform/defaults/UserDefaults.h"
#include "platform/reactive/PassthroughSubject.h"
#include "platform/reactive/VirtualTimeScheduler.h"
#include "platform/reporting/FakeUsageReporter.h"
#include "platform/thumbnails/QtThumbnail.h"
#include "platform/tray/FakeTrayIcon.h"
#include "shell/menubar/MenubarManager.h"
#include "testsupport/TestApplication.h"

namespace glimmora {
namespace {

// Drives a MenubarManager from both ends: screenshot lists and tray events go in, and pop-ups,
// drags, usage events, the settings menu and window callbacks come out into recorders. The fixture
// hands over the fake tray and pop-ups but keeps raw pointers to them, which are valid just while
// the manager lives. Time moves through advance(), which runs the due steps and then moves the
// wall clock. Table tests rebuild the manager and its surroundings for each case by calling
// TearDown and SetUp themselves.
[[maybe_unused]] const bool application = testsupport::installTestApplication<QApplication>();

using namespace std::chrono_literals;
using tray::TrayMouseEvent;
using Type = TrayMouseEvent::Type;
using Clock = dispatch::Clock;

// Lets the tests tell fading from hiding: fadeIn makes the pop-up visible, fadeOut only counts,
// and it stays visible until orderOut. Nothing here waits, so the delay between the two comes from
// the scheduler.
class FakePopup : public HintPopup {
public:
    explicit FakePopup(QSize size) : size_(size) {}
    QSize size() const override { return size_; }
    void fadeIn(QPoint topLeft) override {
        shownAt.push_back(topLeft);
        visible = true;
    }
    void fadeOut() override { ++fadeOuts; }
    void orderOut() override {
        ++orderOuts;
        visible = false;
    }
    std::chrono::milliseconds fadeDuration() const override { return 250ms; }

    std::vector<QPoint> shownAt;
    int fadeOuts = 0;
    int orderOuts = 0;
    bool visible = false;

private:
    QSize size_;
};

// Members are public because the lambdas in NewestScreenshotWatch call shot() through a
// MenubarManagerTest reference; from a test class derived from the fixture, protected access
// through the base type would not compile.
class MenubarManagerTest : public ::testing::Test {
public:
    // Records and switches are set again here, but the two clocks run on from case to case. Steps
    // that a destroyed manager left in the scheduler may therefore come due during the next case.
    void SetUp() override {
        // Cases of a table run one after another in one fixture: start each afresh.
        defaults = defaults::UserDefaults::inMemory();
        usage = std::make_shared<reporting::FakeUsageReporter>();
        list = std::make_unique<reactive::CurrentValueSubject<GlimmoraDataSource::ScreenshotList>>(
            std::vector<NewScreenShot>{});
        pictureLater = false;
        pictureRequests.clear();
        added.clear();
        addSucceeds = true;
        shouldPopup = true;
        showPopupCalls = openWindowCalls = closeWindowCalls = 0;
        menus.clear();
        reporting::Reporting::setShared(usage);
        auto trayIcon = std::make_unique<tray::FakeTrayIcon>();
        tray = trayIcon.get();
        // The positions matter: 0 is the folder hint, 1 the control-grab hint and 2 the drag hint,
        // as the accessors below read them. The sizes match the real pictures, so expected
        // positions can be worked out from them.
        std::array<std::unique_ptr<HintPopup>, 3> windows{std::make_unique<FakePopup>(QSize(119, 35)),
                                                          std::make_unique<FakePopup>(QSize(337, 35)),
                                                          std::make_unique<FakePopup>(QSize(303, 35))};
        for (std::size_t i = 0; i < 3; ++i) popups[i] = static_cast<FakePopup*>(windows[i].get());
        auto notifications = std::make_unique<NotificationController>(
            std::move(windows), scheduler, defaults, [](const HintAnchor&) {
                return NotificationController::ScreenArea{QRect(0, 0, 1440, 900), QRect(0, 24, 1440, 876)};
            });

        MenubarManager::Model model;
        model.screenshots = list->publisher();
        model.loadDragPicture = [this](const NewScreenShot& s) {
            pictureRequests.push_back(s.path());
            // Without pictureLater the picture arrives during the call, so a drag gesture starts
            // its tray drag before press() returns. With it the test decides when to send one.
            if (pictureLater) return pendingPicture.publisher();
            return reactive::Publisher<FileImagesDataSource::Element>::just(picture());
        };
        model.addAndSelectFolder = [this](const std::string& path) {
            added.push_back(path);
            return addSucceeds;
        };
        model.shouldPopupNotification = [this] { return shouldPopup; };

        MenubarManager::Environment environment;
        environment.scheduler = &scheduler;
        environment.wallClock = [this] { return wallNow; };
        environment.showPopup = [this] { ++showPopupCalls; };
        environment.openMenu = [this](QPoint at) { menus.push_back(at); };
        manager = std::make_unique<MenubarManager>(std::move(trayIcon), std::move(notifications), std::move(model),
                                                   std::move(environment));
        manager->setOpenWindow([this] { ++openWindowCalls; });
        manager->setCloseWindow([this] { ++closeWindowCalls; });
        advance(1s);  // past the opening sweep
    }
    void TearDown() override {
        // The manager goes first, while the reporter, scheduler and defaults it uses still exist.
        manager.reset();
        reporting::Reporting::setShared(nullptr);
    }

    static FileImagesDataSource::Element picture() {
        QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::darkCyan);
        return FileImagesDataSource::LoadResult(
            FileImagesDataSource::ImageLoadResult{thumbnails::fromQImage(image, 1.0), FileImagesDataSource::HighQuality{}});
    }

    void advance(Clock::duration d) {
        // Steps run by the scheduler still read the old wall time, since wallNow moves afterwards.
        // Without the second line screenshots would not age while the dot and the hints move on.
        scheduler.advance(d);
        wallNow += std::chrono::duration_cast<FileTime::duration>(d);
    }

    // A screenshot created age ago (negative: in the future), modified at modified.
    NewScreenShot shot(const std::string& name, std::chrono::seconds age, int modified = 0) const {
        // Ages count back from wallNow at the moment of the call. With an age of 3600 s and
        // modified at 5, the file was created an hour ago and changed 3595 s ago.
        return NewScreenShot("/shots/" + name, wallNow - age, wallNow - age + std::chrono::seconds(modified), 1000);
    }
    void publish(GlimmoraDataSource::ScreenshotList l) { list->send(std::move(l)); }
    void press(Type type, QPoint at = {1010, 11}, Qt::KeyboardModifiers modifiers = {}) {
        tray->mouse(type, at, modifiers);
    }
    long long count() const { return defaults->integerForKey(NotificationController::kCountKey); }
    // Counts reported drag gestures, not drags the tray has begun: the event is sent without
    // waiting for the picture, so this can be ahead of tray->drags.
    std::size_t drags() const { return usage->events("menubar_drag").size(); }

    reactive::VirtualTimeScheduler scheduler{Clock::time_point{} + 1000s};
    FileTime wallNow = FileTime{} + std::chrono::hours(480000);
    std::shared_ptr<defaults::UserDefaults> defaults = defaults::UserDefaults::inMemory();
    std::shared_ptr<reporting::FakeUsageReporter> usage = std::make_shared<reporting::FakeUsageReporter>();
    std::unique_ptr<reactive::CurrentValueSubject<GlimmoraDataSource::ScreenshotList>> list;
    reactive::PassthroughSubject<FileImagesDataSource::Element> pendingPicture;
    bool pictureLater = false;
    std::vector<std::string> pictureRequests;
    std::vector<std::string> added;
    bool addSucceeds = true;
    bool shouldPopup = true;
    int showPopupCalls = 0;
    int openWindowCalls = 0;
    int closeWindowCalls = 0;
    std::vector<QPoint> menus;
    tray::FakeTrayIcon* tray = nullptr;
    std::array<FakePopup*, 3> popups{};
    FakePopup& folderPopup() { return *popups[0]; }
    FakePopup& controlGrabPopup() { return *popups[1]; }
    FakePopup& dragFromIconPopup() { return *popups[2]; }
    std::unique_ptr<MenubarManager> manager;
};

TEST_F(MenubarManagerTest, IconSweepsThenRestsWithItsToolTip) {
    EXPECT_EQ(tray->toolTip, QStringLiteral("Right click to open the menu."));
    EXPECT_FALSE(manager->itemView().redrawTimerRunning());
    EXPECT_EQ(manager->itemView().frame().ringDegrees, 360);
    advance(1s);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(MenubarManagerTest, NewestScreenshotWatch) {
    struct Case {
        const char* name;
        // Lists are built by a function because ages depend on the wall clock as it stands when
        // the case runs. They are given newest first.
        std::function<std::vector<GlimmoraDataSource::ScreenshotList>(MenubarManagerTest&)> lists;
        std::optional<std::string> toDrag;
        bool dotShows;
        long long count;
    };
    using L = std::vector<GlimmoraDataSource::ScreenshotList>;
    using V = std::vector<NewScreenShot>;
    // The newest file can be dragged whatever its age, but it lights the dot and counts a hint
    // just when it was created under a minute ago and not in the future: 3 s does, 60 s and -10 s
    // do not. Creation decides, so touching an hour-old file changes nothing. Clearing the list
    // takes away the file to drag but leaves a lit dot and the count as they were.
    const Case cases[] = {
        {"taken 3 s ago", [](auto& t) { return L{V{t.shot("a", 3s), t.shot("b", 3600s)}}; }, "/shots/a", true, 1},
        {"copied in, an hour old", [](auto& t) { return L{V{t.shot("a", 3600s)}}; }, "/shots/a", false, 0},
        {"created in the future", [](auto& t) { return L{V{t.shot("a", -10s)}}; }, "/shots/a", false, 0},
        {"exactly a minute old", [](auto& t) { return L{V{t.shot("a", 60s)}}; }, "/shots/a", false, 0},
        {"same newest again", [](auto& t) { return L{V{t.shot("a", 3600s)}, V{t.shot("a", 3600s)}}; }, "/shots/a",
         false, 0},
        {"old file only touched", [](auto& t) { return L{V{t.shot("a", 3600s)}, V{t.shot("a", 3600s, 5)}}; },
         "/shots/a", false, 0},
        {"new file after an old one",
         [](auto& t) { return L{V{t.shot("a", 3600s)}, V{t.shot("b", 2s), t.shot("a", 3600s)}}; }, "/shots/b", true, 1},
        {"fresh file touched again while its hint shows",
         [](auto& t) { return L{V{t.shot("a", 3s)}, V{t.shot("a", 3s, 1)}}; }, "/shots/a", true, 1},
        {"empty list clears", [](auto& t) { return L{V{t.shot("a", 3s)}, V{}}; }, std::nullopt, true, 1},
        {"absent list clears", [](auto& t) { return L{V{t.shot("a", 3600s)}, std::nullopt}; }, std::nullopt, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once, so each case first takes down what is there; the last
        // one is taken down by gtest.
        TearDown();
        SetUp();
        for (auto& l : c.lists(*this)) publish(l);
        if (c.toDrag) {
            ASSERT_TRUE(manager->screenshotToDrag().has_value());
            EXPECT_EQ(manager->screenshotToDrag()->path(), *c.toDrag);
        } else {
            EXPECT_FALSE(manager->screenshotToDrag().has_value());
        }
        EXPECT_EQ(manager->itemView().isFilledState(), c.dotShows);
        EXPECT_EQ(count(), c.count);
    }
}

TEST_F(MenubarManagerTest, HintSequenceFirstThirdThenNone) {
    for (int i = 0; i < 5; ++i) {
        publish(std::vector<NewScreenShot>{shot("s" + std::to_string(i), 1s)});
        // Six seconds outlast a hint, which starts to fade after 5 s and is ordered out 350 ms
        // later, so each new screenshot finds the screen free. All five are counted, though just
        // two of them show a hint.
        advance(6s);
    }
    EXPECT_EQ(dragFromIconPopup().shownAt.size(), 1u);
    EXPECT_EQ(controlGrabPopup().shownAt.size(), 1u);
    EXPECT_EQ(folderPopup().shownAt.size(), 0u);
    EXPECT_EQ(count(), 5);
    // Hanging below the icon of the top panel, centred on it.
    EXPECT_EQ(dragFromIconPopup().shownAt[0], QPoint(QRect(1000, 0, 20, 22).center().x() - 303 / 2, 22 + 4));

    // Turning pop-ups off stops the count as well as the hint, so it stays at 5, while the dot is
    // still lit.
    shouldPopup = false;
    publish(std::vector<NewScreenShot>{shot("quiet", 1s)});
    EXPECT_EQ(count(), 5);
    EXPECT_TRUE(manager->itemView().isFilledState());
}

TEST_F(MenubarManagerTest, AnnouncementWhileAHintShowsIsNeitherShownNorCounted) {
    publish(std::vector<NewScreenShot>{shot("a", 1s)});
    advance(2s);
    publish(std::vector<NewScreenShot>{shot("b", 1s)});
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(manager->itemView().isFilledState());
    // This is 6 s after the first hint, which has gone by 5.35 s. Had the second screenshot
    // restarted it at 2 s, it would be up until 7.35 s, so the check below also shows that it was
    // not prolonged.
    advance(4s);
    EXPECT_FALSE(manager->notificationController().showingPopup());
}

TEST_F(MenubarManagerTest, MouseDecisions) {
    enum class Newest { none, old, fresh };
    struct Step {
        Type type;
        QPoint at;
    };
    struct Case {
        const char* name;
        Newest newest;
        Qt::KeyboardModifiers modifiers;
        std::vector<Step> steps;
        int toggles;
        std::vector<std::string> dragFilled;  // "menubar_drag" isFilled, in order
        bool dotAfter;
    };
    const QPoint p{1010, 11};
    auto by = [p](int dx) { return p + QPoint(dx, 0); };
    // With an old newest file the window toggles on press and a drag needs 6 points of movement,
    // so a plain drag comes after a toggle. A fresh file holds the toggle back until release and
    // drags after 1 point, so dragging it toggles nothing; the drag also puts the dot out. Control
    // and alt suppress the toggle, and control still lets a drag start. Cases without leftUp are
    // checked with the button still held.
    const Case cases[] = {
        {"plain click toggles on press", Newest::old, {}, {{Type::leftDown, p}, {Type::leftUp, p}}, 1, {}, false},
        {"fresh: press waits, release toggles", Newest::fresh, {}, {{Type::leftDown, p}}, 0, {}, true},
        {"fresh: click toggles on release", Newest::fresh, {}, {{Type::leftDown, p}, {Type::leftUp, p}}, 1, {}, true},
        {"fresh: one point of movement drags it", Newest::fresh, {}, {{Type::leftDown, p}, {Type::leftDragged, by(1)}},
         0, {"true"}, false},
        {"old: five points drag nothing", Newest::old, {}, {{Type::leftDown, p}, {Type::leftDragged, by(5)}}, 1, {},
         false},
        {"old: six points drag the newest", Newest::old, {}, {{Type::leftDown, p}, {Type::leftDragged, by(6)}}, 1,
         {"false"}, false},
        {"nothing to drag", Newest::none, {}, {{Type::leftDown, p}, {Type::leftDragged, by(20)}}, 1, {}, false},
        {"control: no toggle, a drag still starts", Newest::old, Qt::ControlModifier,
         {{Type::leftDown, p}, {Type::leftDragged, by(6)}, {Type::leftUp, by(6)}}, 0, {"false"}, false},
        {"alt: no toggle", Newest::old, Qt::AltModifier, {{Type::leftDown, p}, {Type::leftUp, p}}, 0, {}, false},
        {"control with a fresh one drags it at once", Newest::fresh, Qt::ControlModifier,
         {{Type::leftDown, p}, {Type::leftDragged, by(1)}}, 0, {"true"}, false},
        {"one drag per press however far it moves", Newest::old, {},
         {{Type::leftDown, p}, {Type::leftDragged, by(6)}, {Type::leftDragged, by(9)}, {Type::leftDragged, by(30)}}, 1,
         {"false"}, false},
        {"right clicks toggle nothing", Newest::fresh, {}, {{Type::rightDown, p}, {Type::rightUp, p}}, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.newest == Newest::old) publish(std::vector<NewScreenShot>{shot("old", 3600s)});
        if (c.newest == Newest::fresh) publish(std::vector<NewScreenShot>{shot("fresh", 2s)});
        for (const Step& s : c.steps) press(s.type, s.at, c.modifiers);
        EXPECT_EQ(showPopupCalls, c.toggles);
        const auto events = usage->events("menubar_drag");
        ASSERT_EQ(events.size(), c.dragFilled.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(std::get<std::string>(events[i].attributes.at("isFilled")), c.dragFilled[i]);
        }
        EXPECT_EQ(tray->drags.size(), c.dragFilled.size());
        EXPECT_EQ(manager->itemView().isFilledState(), c.dotAfter);
    }
}

TEST_F(MenubarManagerTest, AfterDraggingTheFreshOneAClickTogglesOnPressAgain) {
    publish(std::vector<NewScreenShot>{shot("fresh", 2s)});
    press(Type::leftDown);
    press(Type::leftDragged, {1011, 11});
    tray->endDrag(Qt::CopyAction, {300, 300});
    EXPECT_TRUE(manager->alreadyDragged());
    press(Type::leftDown);
    // The first press waited on the fresh file and its drag used that up, so the single toggle
    // comes from the second press.
    EXPECT_EQ(showPopupCalls, 1);
}

TEST_F(MenubarManagerTest, RightPressOpensTheSettingsMenuWhereItHappened) {
    press(Type::rightDown, {1012, 9});
    press(Type::rightUp, {1012, 9});
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], QPoint(1012, 9));
    EXPECT_EQ(showPopupCalls, 0);
}

TEST_F(MenubarManagerTest, DragCarriesTheFileAndItsPictureAndHidesTheSearchWindow) {
    publish(std::vector<NewScreenShot>{shot("pic.png", 3600s)});
    press(Type::leftDown);
    press(Type::leftDragged, {1030, 11});
    ASSERT_EQ(tray->drags.size(), 1u);
    EXPECT_EQ(tray->drags[0].path, QStringLiteral("/shots/pic.png"));
    EXPECT_EQ(tray->drags[0].fileUrl, QUrl(QStringLiteral("file:///shots/pic.png")));
    EXPECT_EQ(tray->drags[0].picture.size(), QSize(300, 300));
    EXPECT_EQ(closeWindowCalls, 1);
    EXPECT_TRUE(manager->itemView().highlighted());
    tray->endDrag(Qt::MoveAction, {500, 500});
    EXPECT_FALSE(manager->itemView().highlighted());
    EXPECT_EQ(openWindowCalls, 0);
}

TEST_F(MenubarManagerTest, PictureArrivingAfterTheReleaseStartsNoDrag) {
    pictureLater = true;
    publish(std::vector<NewScreenShot>{shot("slow.png", 3600s)});
    press(Type::leftDown);
    press(Type::leftDragged, {1030, 11});
    EXPECT_EQ(drags(), 1u);
    press(Type::leftUp, {1030, 11});
    // The release has already given up the waiting drag, so a late picture must be dropped;
    // otherwise a drag would begin with no button held.
    pendingPicture.send(picture());
    EXPECT_TRUE(tray->drags.empty());
}

TEST_F(MenubarManagerTest, PictureArrivingWhileHeldStartsTheDrag) {
    pictureLater = true;
    publish(std::vector<NewScreenShot>{shot("slow.png", 3600s)});
    press(Type::leftDown);
    press(Type::leftDragged, {1030, 11});
    // An empty element means still loading and keeps the drag waiting. An error is final and lets
    // it start, since the file can be dragged without a picture.
    pendingPicture.send(std::nullopt);  // nothing yet
    EXPECT_TRUE(tray->drags.empty());
    pendingPicture.send(FileImagesDataSource::LoadResult(
        FileImagesDataSource::Error(FileImagesDataSource::FileImagesError::invalidSize)));
    ASSERT_EQ(tray->drags.size(), 1u);
    EXPECT_TRUE(tray->drags[0].picture.isNull());  // an error still drags, without a picture
}

TEST_F(MenubarManagerTest, FinishDragActsAsAClickOnlyForAQuickDropBackOnTheIcon) {
    struct Case {
        const char* name;
        Qt::DropAction action;
        Clock::duration after;
        QPoint end;
        int opens;
    };
    // Opening the window takes three things together: nothing accepted the drop, it ended on the
    // icon, and it was quick. Each later case breaks one of them: 2 s instead of 500 ms, an end at
    // (600, 400), a copy.
    const Case cases[] = {
        {"dropped back at once", Qt::IgnoreAction, 500ms, {1005, 10}, 1},
        {"dropped back after two seconds", Qt::IgnoreAction, 2s, {1005, 10}, 0},
        {"cancelled elsewhere", Qt::IgnoreAction, 500ms, {600, 400}, 0},
        {"copied onto the icon's spot", Qt::CopyAction, 500ms, {1005, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        publish(std::vector<NewScreenShot>{shot("a.png", 3600s)});
        press(Type::leftDown);
        press(Type::leftDragged, {1030, 11});
        advance(c.after);
        tray->endDrag(c.action, c.end);
        EXPECT_EQ(openWindowCalls, c.opens);
    }
}

TEST_F(MenubarManagerTest, FolderDropAddsSelectsAndAnnouncesEveryTime) {
    tray->dropFolder(QStringLiteral("/home/me/Pictures"));
    ASSERT_EQ(added, std::vector<std::string>{"/home/me/Pictures"});
    EXPECT_EQ(folderPopup().shownAt.size(), 1u);
    // Folder announcements leave the screenshot hint counter alone, so they don't use up the hints
    // that depend on it.
    EXPECT_EQ(count(), 0);
    advance(6s);
    tray->dropFolder(QStringLiteral("/home/me/Pictures"));
    EXPECT_EQ(added.size(), 2u);
    EXPECT_EQ(folderPopup().shownAt.size(), 2u);
}

TEST_F(MenubarManagerTest, FailedFolderDropAnnouncesNothing) {
    addSucceeds = false;
    tray->dropFolder(QStringLiteral("/nowhere"));
    EXPECT_EQ(added.size(), 1u);
    EXPECT_TRUE(folderPopup().shownAt.empty());
    EXPECT_FALSE(manager->notificationController().showingPopup());
}

TEST_F(MenubarManagerTest, EarlierOrderOutNeverHidesAPopupShownAgain) {
    tray->dropFolder(QStringLiteral("/a"));
    advance(5s);  // the fade-out starts; the order-out is due 350 ms later
    EXPECT_EQ(folderPopup().fadeOuts, 1);
    advance(100ms);
    tray->dropFolder(QStringLiteral("/b"));
    EXPECT_EQ(folderPopup().shownAt.size(), 2u);
    // Now 5.5 s after the first drop, past the 5.35 s when its order-out was due; that step must
    // leave the pop-up alone because it has been shown again. The second drop came at 5.1 s and
    // has its own order-out at 10.45 s, within the next 5 s.
    advance(400ms);
    EXPECT_EQ(folderPopup().orderOuts, 0);
    EXPECT_TRUE(folderPopup().visible);
    advance(5s);
    EXPECT_EQ(folderPopup().orderOuts, 1);
    EXPECT_FALSE(folderPopup().visible);
}

TEST_F(MenubarManagerTest, WithoutTrayGeometryTheHintGoesToTheLastActivation) {
    // Without geometry the last activation point takes the icon's place. Below (700, 890) a hint
    // 35 high would run past 900, so it goes above: 890 - 11 - 35 - 4 = 840, with x at 700 - 59 =
    // 641.
    tray->iconGeometry.reset();
    tray->activationPoint = QPoint(700, 890);
    tray->dropFolder(QStringLiteral("/a"));
    ASSERT_EQ(folderPopup().shownAt.size(), 1u);
    // Near the bottom of the screen: above the pointer.
    EXPECT_EQ(folderPopup().shownAt[0], QPoint(700 - 119 / 2, 890 - 11 - 35 - 4));
}

TEST_F(MenubarManagerTest, WithoutDragSupportNothingIsDragged) {
    tray->dragSupported = false;
    publish(std::vector<NewScreenShot>{shot("a.png", 3600s)});
    press(Type::leftDown);
    press(Type::leftDragged, {1040, 11});
    EXPECT_TRUE(tray->drags.empty());
    // No event either: a tray that can't drag ends the matter before the gesture is reported, even
    // at 30 points of movement.
    EXPECT_EQ(drags(), 0u);
}

}  // namespace
}  // namespace glimmora
