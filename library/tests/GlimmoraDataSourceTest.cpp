/*
 * Exercises the model that keeps the saved folders, the selected one and its screenshots, using
 * real temporary folders with an in-memory or file-backed settings store. A test plays a restart
 * by calling launch() again on the same store, so whatever survives must have been written there;
 * replacing store first gives a clean start. Most checks compare three views of one state: the
 * model's live values, the stored JSON list and the stored index. Screenshots and progress arrive
 * later, so tests run the main loop until a condition holds, while folder panels and the
 * screenshot tool are fakes that the test answers or fills itself.
 */
#include "library/GlimmoraDataSource.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>

#include "GlimmoraCore/ImageWordsCache.h"
#include "platform/encoding/Base64.h"
#include "library/GlimmoraDataSourceHelper.h"
#include "platform/encoding/PercentEncoding.h"
#include "platform/bookmarks/BookmarkService.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/panels/FakeFolderPanel.h"
#include "platform/reporting/FakeUsageReporter.h"
#include "platform/screencapture/FakeScreenshotToolFolder.h"
#include "platform/screencapture/ScreenshotLocation.h"
#include "platform/screencapture/ScreenshotToolSettings.h"
#include "testsupport/FakeLemmaTaggers.h"
#include "platform/vision/TesseractRecognizer.h"
#include "testsupport/GatedRecognizer.h"
#include "testsupport/ModelFixture.h"
#include "testsupport/TestSupport.h"

namespace glimmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using defaults::Value;
using Progress = GlimmoraDataSource::Progress;

// Spelled out here so that a test can plant or read stored values directly; they have to match the
// keys the model uses, or the checks on stored data would look at empty slots.
constexpr std::string_view kFoldersKey = "SavedDirectoriesDataKey";
constexpr std::string_view kIndexKey = "SavedDirectoryIndexKey";


class GlimmoraDataSourceTest : public testsupport::ModelFixture {
protected:
    // Set in the constructor so that the value is in place before a test body calls launch().
    GlimmoraDataSourceTest() { indexingWorkers = 2; }

    // The model gives folder paths in percent-encoded form, so a folder such as "My Shots" has to
    // be encoded before it is compared with a saved or watched path.
    static std::string pathText(const fs::path& folder) { return percentEncodePath(folder.string()); }

    std::vector<std::string> savedPaths() const {
        std::vector<std::string> paths;
        for (const auto& d : model->directories().value()) paths.push_back(d.path);
        return paths;
    }
    // A missing key gives a JSON null, whose size is 0. The false argument turns off parse
    // exceptions, so damaged text fails the checks that follow instead of ending the test with a
    // throw.
    nlohmann::json storedList() const {
        const auto data = store->dataForKey(kFoldersKey);
        return data ? nlohmann::json::parse(*data, nullptr, false) : nlohmann::json();
    }
    // An absent list means the folder has not been listed yet, whereas an empty list is a result.
    // The wait therefore tests has_value() and gives up with false after 20 seconds.
    bool waitForScreenshots() {
        return mainLoop.runUntil([&] { return model->screenshots().value().has_value(); }, 20s);
    }
    // Sorted by name so that the checks do not depend on the creation times of files made moments
    // apart.
    static std::vector<std::string> names(const std::vector<NewScreenShot>& list) {
        std::vector<std::string> result;
        for (const auto& s : list) result.push_back(s.fileName());
        std::sort(result.begin(), result.end());
        return result;
    }
    // With nothing selected this is an empty string, so a comparison with a folder path fails
    // cleanly instead of dereferencing null.
    std::string watchedPath() const {
        return model->selectedDataSource() ? model->selectedDataSource()->directoryPath() : std::string();
    }
};

TEST_F(GlimmoraDataSourceTest, AFirstLaunchStartsEmptyAndWritesAnEmptyList) {
    // An index with no folder list beside it points at nothing, so the launch is expected to
    // remove it.
    store->setInteger(kIndexKey, 3);
    launch();

    EXPECT_TRUE(model->directories().value().empty());
    EXPECT_FALSE(model->selectedDirectoryIndex());
    EXPECT_EQ(model->selectedDataSource(), nullptr);
    // With no folder there is nothing to wait for, so the list is present and empty rather than
    // absent.
    ASSERT_TRUE(model->screenshots().value().has_value());
    EXPECT_TRUE(model->screenshots().value()->empty());
    // Finished at 0.0 is the starting state; the same flag with 1.0 is what remains after the last
    // folder is removed.
    EXPECT_EQ(model->progress().value(), (Progress{0.0, true}));
    EXPECT_EQ(store->dataForKey(kFoldersKey), std::optional<std::string>("[]"));
    EXPECT_FALSE(store->objectForKey(kIndexKey));
}

TEST_F(GlimmoraDataSourceTest, TheEarlierFormatIsTakenOverOnceAndItsSelectionIsWatched) {
    const auto first = makeFolder("first", {"one.png"});
    const auto second = makeFolder("second", {"two.png", "three.jpg"});
    const auto third = makeFolder("third");
    const auto& service = bookmarks::BookmarkService::shared();
    // Three paths but two bookmarks: a folder is taken over through its bookmark, so the third one
    // is lost and cannot be selected.
    const Value::Array bookmarks{Value::data(*service.createBookmark(first.string())),
                                 Value::data(*service.createBookmark(second.string()))};
    const Value::Array paths{Value::text(first.string()), Value::text(second.string()), Value::text(third.string())};

    struct Case {
        std::optional<std::string> selected;
        std::size_t expectedIndex;
        fs::path expectedFolder;
        std::vector<std::string> expectedImages;
    };
    const std::vector<Case> cases{
        {second.string(), 1, second, {"three.jpg", "two.png"}},
        {third.string(), 0, first, {"one.png"}},  // no bookmark for the third: the first
        {std::nullopt, 0, first, {"one.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected.value_or("(none)"));
        // A fresh store for each case, because a folder list left by the previous one would keep
        // the earlier keys from being read.
        store = defaults::UserDefaults::inMemory();
        store->setObject("bookmarks", Value::array(bookmarks));
        store->setObject("paths", Value::array(paths));
        if (c.selected) store->setString("selectedDirectory", *c.selected);
        launch();

        EXPECT_EQ(savedPaths(), (std::vector<std::string>{pathText(first), pathText(second)}));
        EXPECT_EQ(model->selectedDirectoryIndex(), c.expectedIndex);
        EXPECT_EQ(watchedPath(), pathText(c.expectedFolder));
        ASSERT_TRUE(waitForScreenshots());
        EXPECT_EQ(names(*model->screenshots().value()), c.expectedImages);

        EXPECT_EQ(storedList().size(), 2u);
        EXPECT_EQ(store->integerForKey(kIndexKey), static_cast<std::int64_t>(c.expectedIndex));
        // The takeover copies and does not move: the earlier keys keep their exact values,
        // including a selectedDirectory that was absent.
        EXPECT_EQ(store->arrayForKey("bookmarks"), bookmarks);
        EXPECT_EQ(store->arrayForKey("paths"), paths);
        EXPECT_EQ(store->stringForKey("selectedDirectory"), c.selected);

        // The earlier keys are not read again once the list exists.
        model->removeDirectories({0, 1});
        launch();
        EXPECT_TRUE(model->directories().value().empty());
    }
}

TEST_F(GlimmoraDataSourceTest, AnEarlierFormatFolderThatIsGoneIsSkipped) {
    const auto gone = makeFolder("gone");
    const auto kept = makeFolder("kept");
    const auto& service = bookmarks::BookmarkService::shared();
    // Both bookmarks are made while the folders exist; gone is deleted afterwards, so its bookmark
    // is well formed but leads nowhere.
    store->setObject("bookmarks", Value::array({Value::data(*service.createBookmark(gone.string())),
                                                Value::data(*service.createBookmark(kept.string()))}));
    store->setObject("paths", Value::array({Value::text(gone.string()), Value::text(kept.string())}));
    store->setString("selectedDirectory", kept.string());
    fs::remove(gone);
    launch();
    EXPECT_EQ(savedPaths(), std::vector<std::string>{pathText(kept)});
    // kept was second in the earlier arrays and is first in the new list. The selection follows
    // the folder, not its old position, so 1 becomes 0.
    EXPECT_EQ(model->selectedDirectoryIndex(), 0u);
    EXPECT_EQ(watchedPath(), pathText(kept));
}

TEST_F(GlimmoraDataSourceTest, EarlierFormatArraysOfTheWrongKindCountAsEmpty) {
    const auto folder = makeFolder("folder");
    // Bookmarks have to be data values. Text in their place voids the array even though it names a
    // folder that exists, and the launch ends like a first one, with an empty list written.
    store->setObject("bookmarks", Value::array({Value::text(folder.string())}));
    store->setObject("paths", Value::array({Value::text(folder.string())}));
    launch();
    EXPECT_TRUE(model->directories().value().empty());
    EXPECT_EQ(store->dataForKey(kFoldersKey), std::optional<std::string>("[]"));
}

TEST_F(GlimmoraDataSourceTest, AStoredIndexOutOfRangeSelectsTheFirstAndStaysUntilTheNextSave) {
    const auto a = makeFolder("a");
    const auto b = makeFolder("b");
    // With two folders the valid positions are 0 and 1, so 2 is the first value past the end, 7 is
    // far beyond it and -1 lies below the range.
    for (const std::int64_t stored : {7, 2, -1}) {
        SCOPED_TRACE(stored);
        store = defaults::UserDefaults::inMemory();
        launch();
        model->addDirectory(a.string());
        model->addDirectory(b.string());
        // Written straight to the store after the model's last save, so that the next launch is
        // the first to meet it.
        store->setInteger(kIndexKey, stored);

        launch();
        EXPECT_EQ(model->selectedDirectoryIndex(), 0u);
        EXPECT_EQ(watchedPath(), pathText(a));
        // Falling back to the first folder is not itself a save, so the bad number stays in the
        // store until selectDirectory writes 1 below.
        EXPECT_EQ(store->integerForKey(kIndexKey), stored);

        model->selectDirectory(model->directories().value()[1]);
        EXPECT_EQ(store->integerForKey(kIndexKey), 1);
    }
}

TEST_F(GlimmoraDataSourceTest, TheStoredSelectionIsWatchedAtLaunch) {
    const auto a = makeFolder("a");
    const auto b = makeFolder("b", {"shot.png"});
    launch();
    model->addDirectory(a.string());
    // addDirectory returns the saved entry, which is passed straight on to selectDirectory. b was
    // added second, so position 1 is stored and the next launch has to pick it up without help.
    model->selectDirectory(model->addDirectory(b.string()));

    launch();
    EXPECT_EQ(model->selectedDirectoryIndex(), 1u);
    EXPECT_EQ(watchedPath(), pathText(b));
    ASSERT_TRUE(waitForScreenshots());
    EXPECT_EQ(names(*model->screenshots().value()), std::vector<std::string>{"shot.png"});
}

TEST_F(GlimmoraDataSourceTest, AddingTheSameFolderAgainGivesTheSavedEntryAlsoAfterARestart) {
    const auto folder = makeFolder("My Shots");
    launch();
    const auto added = model->addDirectory(folder.string());
    ASSERT_TRUE(added);
    EXPECT_EQ(added->path, pathText(folder));

    // A trailing slash does not make another folder: the call hands back the entry already saved,
    // and the list does not grow.
    EXPECT_EQ(model->addDirectory(folder.string() + "/"), added);
    EXPECT_EQ(model->directories().value().size(), 1u);

    launch();
    ASSERT_EQ(model->directories().value().size(), 1u);
    // The entry read back from the store has to equal the one first returned, or callers holding a
    // Directory from before the restart could no longer match it.
    EXPECT_EQ(model->directories().value()[0], *added);
    EXPECT_EQ(model->addDirectory(folder.string()), added);
    EXPECT_EQ(model->addDirectory(folder.string() + "/"), added);
    EXPECT_EQ(model->directories().value().size(), 1u);
    EXPECT_EQ(storedList().size(), 1u);
}

TEST_F(GlimmoraDataSourceTest, AddingDoesNotSelectAndRefusesWhatIsNotAFolder) {
    const auto folder = makeFolder("folder");
    launch();
    std::vector<std::size_t> listSizes;
    // The sink receives the current value on subscribing, so the sizes start with 0. The one
    // successful add brings 1, and the refused ones must publish nothing, which the check on {0,
    // 1} further down confirms.
    auto subscription = model->directories().sink([&](const auto& list) { listSizes.push_back(list.size()); });

    EXPECT_TRUE(model->addDirectory(folder.string()));
    EXPECT_FALSE(model->selectedDirectoryIndex());
    EXPECT_EQ(model->selectedDataSource(), nullptr);
    ASSERT_TRUE(model->screenshots().value().has_value());
    EXPECT_FALSE(store->objectForKey(kIndexKey));

    // Three kinds of refusal: no path, a relative path, and an absolute path with nothing behind
    // it.
    for (const std::string& bad : std::vector<std::string>{"", "relative/folder", (dir.path() / "missing").string()}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(model->addDirectory(bad));
    }
    EXPECT_EQ(listSizes, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(storedList().size(), 1u);
}

TEST_F(GlimmoraDataSourceTest, RemovingRenewsTheSelection) {
    const auto a = makeFolder("a");
    const auto b = makeFolder("b");
    const auto c = makeFolder("c");
    struct Case {
        std::size_t selected;
        std::set<std::size_t> removed;
        std::vector<std::string> left;
        std::size_t expectedIndex;
    };
    // Positions refer to the list before removal. In the second case c is selected at 2 and a at 0
    // goes, so c moves to 1. When the selected folder itself goes, as in the third and fourth
    // cases, the selection falls to position 0 of what is left.
    const std::vector<Case> cases{
        {1, {0}, {pathText(b), pathText(c)}, 0},  // another folder: the selection stays
        {2, {0}, {pathText(b), pathText(c)}, 1},
        {1, {1}, {pathText(a), pathText(c)}, 0},  // the selected: the first left
        {0, {0, 2}, {pathText(b)}, 0},
        {1, {5}, {pathText(a), pathText(b), pathText(c)}, 1},  // no such position
    };
    for (const auto& kase : cases) {
        SCOPED_TRACE(::testing::Message() << "selected " << kase.selected << ", removed " << kase.removed.size());
        store = defaults::UserDefaults::inMemory();
        launch();
        for (const auto& f : {a, b, c}) model->addDirectory(f.string());
        model->selectDirectory(model->directories().value()[kase.selected]);
        // Holding the old source keeps it alive, so the new one cannot be given the same address
        // and the inequality below is a real test.
        const auto before = model->selectedDataSource();

        model->removeDirectories(kase.removed);
        EXPECT_EQ(savedPaths(), kase.left);
        EXPECT_EQ(model->selectedDirectoryIndex(), kase.expectedIndex);
        EXPECT_EQ(watchedPath(), kase.left[kase.expectedIndex]);
        // Always a new watch, listed from scratch.
        EXPECT_NE(model->selectedDataSource(), before);
        // Checked before the main loop runs again, while the new watch has not yet delivered its
        // listing. Even the case that removes nothing goes through this reset.
        EXPECT_FALSE(model->screenshots().value().has_value());
        EXPECT_EQ(store->integerForKey(kIndexKey), static_cast<std::int64_t>(kase.expectedIndex));
        EXPECT_EQ(storedList().size(), kase.left.size());
    }
}

TEST_F(GlimmoraDataSourceTest, RemovingEveryFolderLeavesNothingSelectedAndIndexingFinished) {
    // Recognition waits until the test lets it go, so the folder is still indexing when
    // the folders are removed.
    std::promise<void> release;
    // Installed before launch() so that the gate is in place by the time the folder's image is
    // recognised. The shared future opens when release is set.
    vision::setDefaultRecognizer(std::make_shared<testsupport::GatedRecognizer>(release.get_future().share()));
    const auto a = makeFolder("a", {"x.png"});
    const auto b = makeFolder("b");
    launch();
    model->selectDirectory(model->addDirectory(a.string()));
    model->addDirectory(b.string());
    // Waits on the flag and not on the number, because the model's starting progress is already
    // 0.0 but counts as finished.
    ASSERT_TRUE(mainLoop.runUntil([&] { return !model->progress().value().isFinished; }, 20s));
    EXPECT_EQ(model->progress().value().progress, 0.0);
    // Keeps the source alive past its removal, so that the test can still watch its indexer
    // afterwards.
    auto stillIndexing = model->selectedDataSource();

    model->removeDirectories({0, 1});
    EXPECT_TRUE(model->directories().value().empty());
    EXPECT_FALSE(model->selectedDirectoryIndex());
    EXPECT_EQ(model->selectedDataSource(), nullptr);
    // Absent here, while a first launch without folders gives an empty list; code reading this
    // value has to handle both.
    EXPECT_FALSE(model->screenshots().value().has_value());
    EXPECT_EQ(model->progress().value(), (Progress{1.0, true}));
    EXPECT_FALSE(store->objectForKey(kIndexKey));
    EXPECT_EQ(store->dataForKey(kFoldersKey), std::optional<std::string>("[]"));

    // The removed folder's indexer (paused, so it never reports finished) completes the
    // item it was working on without moving the model's progress.
    release.set_value();
    ASSERT_TRUE(mainLoop.runUntil([&] { return stillIndexing->indexer().totalProgress().value() == 1.0; }, 20s));
    EXPECT_FALSE(stillIndexing->indexer().isFinished().value());
    // Dropping the test's reference comes before the last check, so that letting go of the old
    // source is also shown to leave the model's progress alone.
    stillIndexing.reset();
    EXPECT_EQ(model->progress().value(), (Progress{1.0, true}));
}

TEST_F(GlimmoraDataSourceTest, TheSelectedFoldersProgressIsRepublished) {
    const auto a = makeFolder("a", {"x.png", "y.png"});
    launch();
    std::vector<Progress> seen;
    // Guards seen between the sink and the wait condition, so the test holds whether values arrive
    // on this thread or on another.
    std::mutex seenMutex;
    auto subscription = model->progress().sink([&](const Progress& p) {
        std::lock_guard lock(seenMutex);
        seen.push_back(p);
    });
    model->selectDirectory(model->addDirectory(a.string()));
    // The starting value {0.0, true} already counts as finished, so waiting for the flag alone
    // could end too early. The condition asks for an unfinished value somewhere in the history and
    // the finished one at its end.
    ASSERT_TRUE(mainLoop.runUntil(
        [&] {
            std::lock_guard lock(seenMutex);
            return std::find(seen.begin(), seen.end(), Progress{0.0, false}) != seen.end() &&
                   seen.back() == Progress{1.0, true};
        },
        20s));
    // Taken after the wait has ended; held any earlier, it would block the condition, which locks
    // the same mutex.
    std::lock_guard lock(seenMutex);
    EXPECT_EQ(seen.front(), (Progress{0.0, true}));  // the model's own value before any folder
}

TEST_F(GlimmoraDataSourceTest, SelectingAFolderWithOtherBookmarkBytesSelectsNothing) {
    const auto a = makeFolder("a");
    launch();
    const auto saved = model->addDirectory(a.string());
    model->selectDirectory(saved);
    ASSERT_EQ(model->selectedDirectoryIndex(), 0u);

    // The path matches but the bookmark has one more byte, so this equals no saved entry. An
    // unknown folder clears the selection and its stored index instead of leaving the old one or
    // falling back to the first; the saved list stays as it is.
    model->selectDirectory(Directory{saved->path, saved->bookmark + "x"});
    EXPECT_FALSE(model->selectedDirectoryIndex());
    EXPECT_EQ(model->selectedDataSource(), nullptr);
    EXPECT_FALSE(model->screenshots().value().has_value());
    EXPECT_FALSE(store->objectForKey(kIndexKey));
    EXPECT_EQ(model->directories().value().size(), 1u);
}

TEST_F(GlimmoraDataSourceTest, SelectingTheSelectedFolderAgainWatchesItAfresh) {
    const auto a = makeFolder("a", {"x.png"});
    launch();
    const auto saved = model->addDirectory(a.string());
    model->selectDirectory(saved);
    ASSERT_TRUE(waitForScreenshots());
    const auto before = model->selectedDataSource();

    // Selecting the current folder is not skipped: the model replaces the source and drops the
    // listing, which then has to arrive again.
    model->selectDirectory(saved);
    EXPECT_NE(model->selectedDataSource(), before);
    EXPECT_FALSE(model->screenshots().value().has_value());
    ASSERT_TRUE(waitForScreenshots());
    EXPECT_EQ(names(*model->screenshots().value()), std::vector<std::string>{"x.png"});
}

TEST_F(GlimmoraDataSourceTest, OneSelectPanelAtATimeAndOnlyTheFirstRequestIsAnswered) {
    const auto folder = makeFolder("chosen");
    launch();
    std::vector<std::optional<Directory>> firstAnswers, secondAnswers;
    model->askForDirectory([&](std::optional<Directory> d) { firstAnswers.push_back(d); });
    // This request comes while the first panel is open. No second panel is made and its callback
    // is dropped, not queued, which is why secondAnswers is still empty after the pick.
    model->askForDirectory([&](std::optional<Directory> d) { secondAnswers.push_back(d); });

    ASSERT_EQ(panelsMade.size(), 1u);
    auto& panel = *panelsMade[0];
    ASSERT_EQ(panel.requests().size(), 1u);
    EXPECT_EQ(panel.requests()[0].prompt, "Select");
    EXPECT_EQ(panel.requests()[0].message, "Select the folder you want Glimmora to load images from");
    // An explicit false, unlike the panel for the save location, which leaves this option unset.
    EXPECT_EQ(panel.requests()[0].canCreateDirectories, std::optional<bool>(false));
    EXPECT_EQ(panel.bringToFrontCount(), 1);

    ASSERT_TRUE(panel.finish(folder.string()));
    // The answer to a pick is read after the main queue has been drained; the cancel further down
    // is answered without a drain.
    mainLoop.drain();
    ASSERT_EQ(firstAnswers.size(), 1u);
    ASSERT_TRUE(firstAnswers[0]);
    EXPECT_EQ(firstAnswers[0]->path, pathText(folder));
    EXPECT_TRUE(secondAnswers.empty());
    EXPECT_EQ(model->directories().value().size(), 1u);
    // The picked folder is saved and handed to the callback, but selecting it is left to the
    // caller.
    EXPECT_FALSE(model->selectedDirectoryIndex());

    // Once it has closed, the next request opens a new panel; cancelling answers absent.
    model->askForDirectory([&](std::optional<Directory> d) { secondAnswers.push_back(d); });
    ASSERT_EQ(panelsMade.size(), 2u);
    ASSERT_TRUE(panelsMade[1]->cancel());
    ASSERT_EQ(secondAnswers.size(), 1u);
    EXPECT_FALSE(secondAnswers[0]);
}

TEST_F(GlimmoraDataSourceTest, APanelAnsweringAfterTheModelIsGoneAnswersAbsent) {
    const auto folder = makeFolder("chosen");
    launch();
    int answers = 0;
    // The callback still has to run exactly once, so that a waiting caller is released. It gets no
    // directory although a real folder is picked, because no model is left to save it.
    model->askForDirectory([&](std::optional<Directory> d) {
        EXPECT_FALSE(d);
        ++answers;
    });
    auto panel = panelsMade[0];
    // Both the helper and the model are let go before the panel answers.
    helper.reset();
    model.reset();
    ASSERT_TRUE(panel->finish(folder.string()));
    EXPECT_EQ(answers, 1);
}

TEST_F(GlimmoraDataSourceTest, ASavedFolderThatIsAwayIsKeptAndComesBack) {
    const auto away = makeFolder("away");
    const auto b = makeFolder("b");
    const auto c = makeFolder("c");
    launch();
    model->addDirectory(away.string());
    model->selectDirectory(model->addDirectory(b.string()));
    // The raw JSON element is kept so that later saves can be compared with it in full, not just
    // by path.
    const auto awayElement = storedList()[0];

    fs::rename(away, dir.path() / "elsewhere");  // the disk is unplugged
    launch();
    EXPECT_EQ(savedPaths(), std::vector<std::string>{pathText(b)});
    EXPECT_EQ(watchedPath(), pathText(b));

    model->addDirectory(c.string());
    // Selecting forces a save. The live folders b and c are written first and the one that is away
    // follows them, so its element is now at position 2 although it was added first.
    model->selectDirectory(model->directories().value()[1]);
    auto list = storedList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2], awayElement);

    launch();  // still away: still kept
    // Positions count the live folders, here b and c, so 0 removes b. That leaves c at 0 and the
    // element set aside at 1.
    model->removeDirectories({0});
    list = storedList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], awayElement);

    fs::rename(dir.path() / "elsewhere", away);  // plugged in again
    // Added again before the next launch: saved once, as the live entry.
    model->addDirectory(away.string());
    list = storedList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]["path"], pathText(away));
    launch();
    EXPECT_EQ(savedPaths(), (std::vector<std::string>{pathText(c), pathText(away)}));
    // One more save, to show that the element set aside earlier does not return.
    model->selectDirectory(model->directories().value()[1]);
    EXPECT_EQ(storedList().size(), 2u);
}

TEST_F(GlimmoraDataSourceTest, FoldersThatAreAwayAreListedAndCanBeForgotten) {
    const auto away = makeFolder("away");
    const auto gone = makeFolder("gone");
    const auto b = makeFolder("b");
    launch();
    model->addDirectory(away.string());
    model->addDirectory(gone.string());
    model->selectDirectory(model->addDirectory(b.string()));
    EXPECT_TRUE(model->unavailableDirectoryPaths().empty());

    fs::rename(away, dir.path() / "away-elsewhere");
    fs::rename(gone, dir.path() / "gone-elsewhere");
    launch();
    // Given in the order in which they were saved, and counted separately from the live list.
    EXPECT_EQ(model->unavailableDirectoryPaths(),
              (std::vector<std::optional<std::string>>{pathText(away), pathText(gone)}));

    // Position 0 is away and is forgotten; 7 lies past the end and is ignored. The store then
    // holds b and gone, which makes two.
    model->removeUnavailableDirectories({0, 7});
    EXPECT_EQ(model->unavailableDirectoryPaths(), std::vector<std::optional<std::string>>{pathText(gone)});
    EXPECT_EQ(storedList().size(), 2u);
    EXPECT_EQ(watchedPath(), pathText(b));  // the live selection is left alone
    // The restart shows that the removal reached the store and not just the running model.
    launch();
    EXPECT_EQ(model->unavailableDirectoryPaths(), std::vector<std::optional<std::string>>{pathText(gone)});

    // One that came back and was added again is no longer listed as away.
    fs::rename(dir.path() / "gone-elsewhere", gone);
    model->addDirectory(gone.string());
    EXPECT_TRUE(model->unavailableDirectoryPaths().empty());
    // The list of missing folders is empty now, so position 0 matches nothing. Both live folders,
    // b and gone, have to stay stored.
    model->removeUnavailableDirectories({0});
    EXPECT_EQ(storedList().size(), 2u);
}

TEST_F(GlimmoraDataSourceTest, DamagedSavedEntriesAreDroppedAndTheRestLoad) {
    const auto a = makeFolder("a");
    const auto good = Directory::make(a.string());
    ASSERT_TRUE(good);
    nlohmann::json list = nlohmann::json::array();
    // Two kinds of damage, a missing bookmark and one that is not Base64, followed by an intact
    // entry that must not suffer from its neighbours.
    list.push_back({{"path", "/x"}});
    list.push_back({{"path", "/y"}, {"bookmark", "not base64 !"}});
    list.push_back(good->toJson());
    store->setData(kFoldersKey, list.dump());
    launch();
    EXPECT_EQ(savedPaths(), std::vector<std::string>{pathText(a)});
    model->selectDirectory(model->directories().value()[0]);
    // The save writes the intact entry alone. Damaged elements are not carried along, unlike
    // well-formed bookmarks of folders that are away.
    EXPECT_EQ(storedList().size(), 1u);

    // Valid JSON of the wrong shape: an object where a list belongs gives no folders and no
    // selection.
    store->setData(kFoldersKey, "{\"not\":\"a list\"}");
    launch();
    EXPECT_TRUE(model->directories().value().empty());
    EXPECT_FALSE(model->selectedDirectoryIndex());
}

TEST_F(GlimmoraDataSourceTest, OneFolderSpelledInSeveralWaysIsSavedOnceUnderItsPlainPath) {
    const auto folder = makeFolder("x/F");
    // G has to exist, because one spelling below reaches F through G/.. and the file system can
    // follow that only through a real folder.
    makeFolder("x/G");
    const std::string plain = folder.string();
    const std::string parent = folder.parent_path().string();
    launch();
    const auto first = model->addDirectory(parent + "/./F/");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, pathText(folder));
    // The bookmark is checked as well as the path: it too has to lead to the plain form, not to
    // the spelling that was passed in.
    EXPECT_EQ(bookmarks::BookmarkService::shared().resolveBookmark(first->bookmark), plain);
    for (const std::string& spelling :
         {plain, plain + "/", parent + "//F", parent + "/F/../F", parent + "/G/../F", parent + "/./F/."}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(model->addDirectory(spelling), first);
        // Looking up by URL takes the encoded form and has to find the same entry for each
        // spelling.
        EXPECT_EQ(model->directoryForURL(percentEncodePath(spelling)), first);
    }
    EXPECT_EQ(savedPaths(), std::vector<std::string>{pathText(folder)});
    launch();
    EXPECT_EQ(savedPaths(), std::vector<std::string>{pathText(folder)});

    // A list saved by an earlier version with two spellings loads as one folder.
    const auto odd = bookmarks::BookmarkService::shared().createBookmark(parent + "/./F");
    ASSERT_TRUE(odd);
    nlohmann::json list = storedList();
    // Built by hand because addDirectory would have tidied the path. The store now holds two
    // elements for one folder, and loading has to merge them into one.
    list.push_back({{"path", pathText(parent + "/./F")}, {"bookmark", base64::encode(*odd)}});
    store->setData(kFoldersKey, list.dump());
    launch();
    EXPECT_EQ(savedPaths(), std::vector<std::string>{pathText(folder)});
}

TEST_F(GlimmoraDataSourceTest, OnlyOurOwnWellFormedBookmarksOfFoldersThatAreAwayAreKeptAside) {
    const auto live = makeFolder("live");
    const auto away = makeFolder("away");
    launch();
    model->selectDirectory(model->addDirectory(live.string()));
    model->addDirectory(away.string());
    // Copied while the folder is still in place, as the reference for the element that has to
    // survive unchanged.
    const nlohmann::json awayElement = storedList()[1];
    fs::rename(away, dir.path() / "unplugged");

    // Starts from a genuine bookmark and keeps its first 10 bytes, so the beginning is right and
    // the rest is missing.
    std::string truncated = base64::decode(awayElement["bookmark"].get<std::string>()).value();
    truncated.resize(10);
    const struct {
        const char* what;
        std::string bookmark;
    } foreign[] = {
        {"text that happens to be Base64", base64::encode("hello, world")},
        {"another program's bookmark", base64::encode(std::string("book\0\0\0\0mark\x30\x02\0\0/Users/a/Pictures", 30))},
        {"one of ours cut short", base64::encode(truncated)},
        {"empty", ""},
    };
    nlohmann::json list = storedList();
    for (const auto& f : foreign) list.push_back({{"path", std::string("/") + f.what}, {"bookmark", f.bookmark}});
    // The stored list now has six elements: live, away and the four foreign ones. After loading
    // and saving, two are left, the live folder and the bookmark that was set aside.
    store->setData(kFoldersKey, list.dump());

    launch();
    EXPECT_EQ(savedPaths(), std::vector<std::string>{pathText(live)});
    model->selectDirectory(model->directories().value()[0]);  // saves
    const auto saved = storedList();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1], awayElement);
}

TEST_F(GlimmoraDataSourceTest, AFolderWhoseNameIsNotUtf8IsWatchedAndListed) {
    // The bytes e9 and ff do not form valid UTF-8 here, while the JSON list needs valid text. The
    // percent-encoded path can carry such a name without losing bytes.
    const auto folder = makeFolder("caf\xe9 \xff", {"shot.png", "other.png"});
    launch();
    const auto directory = model->addDirectory(folder.string());
    ASSERT_TRUE(directory);
    model->selectDirectory(directory);
    ASSERT_TRUE(waitForScreenshots());
    EXPECT_EQ(names(*model->screenshots().value()), (std::vector<std::string>{"other.png", "shot.png"}));
    EXPECT_TRUE(model->selectedDataSource()->isWatching());
    // Created after the first listing has arrived, so the step from two images to three shows that
    // the watch works for this folder name.
    std::ofstream(folder / "new.png") << "new.png";
    EXPECT_TRUE(waitUntil([&] {
        const auto& list = model->screenshots().value();
        return list && list->size() == 3;
    }));
}

TEST_F(GlimmoraDataSourceTest, DamagedSettingsAreToldOnceAndAWrongTypedFolderListIsCopiedFirst) {
    const fs::path file = dir.path() / "config" / "defaults.json";
    const struct {
        const char* what;
        std::function<void()> damage;
        bool told;
        const char* reason;
    } cases[] = {
        {"sound settings", [&] { store->setData(kFoldersKey, "[]"); }, false, ""},
        {"a damaged file", [&] { std::ofstream(file) << "{\"SavedDirectoriesDataKey\": {\"type\": \"da"; }, true,
         "damaged"},
        {"a folder in the file's place", [&] { fs::create_directories(file / "x"); }, true, "not_a_file"},
        {"text where the folder list belongs", [&] { store->setString(kFoldersKey, "/home/a/Shots"); }, true,
         "saved_folders_wrong_type"},
        {"a folder list that is not a list", [&] { store->setData(kFoldersKey, "{\"a\":1}"); }, true,
         "saved_folders_damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears out copies left by the previous case, so that exactly one is expected beside the
        // settings file below.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        // The damage functions use the fixture's store, so it has to be open on this file before
        // they run. Opening it again afterwards stands for the next program start, which reads
        // what is on disk.
        store = defaults::UserDefaults::open(file);
        c.damage();
        // Takes the bytes before the store is reopened and might set them aside. For the folder
        // case there are none, and the empty string later skips the comparison of contents.
        const std::string before = fs::is_regular_file(file) ? [&] {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }() : std::string();
        store = defaults::UserDefaults::open(file);
        // The reporter collects events across the cases, so each one is judged by the increase: 1
        // if the person is told, otherwise 0.
        const auto eventsBefore = reporter->events("settings_set_aside").size();
        launch();

        const auto notice = model->takeSettingsNotice();
        EXPECT_EQ(notice.has_value(), c.told);
        EXPECT_FALSE(model->takeSettingsNotice());  // once
        const auto events = reporter->events("settings_set_aside");
        ASSERT_EQ(events.size(), eventsBefore + (c.told ? 1 : 0));
        if (!c.told) continue;
        EXPECT_NE(notice->find("settings file was damaged"), std::string::npos);
        EXPECT_EQ(std::get<std::string>(events.back().attributes.at("reason")), c.reason);
        EXPECT_EQ(std::get<bool>(events.back().attributes.at("kept")), true);
        // What the person had is beside the file, as it was.
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            // rfind with start position 0 can match only at the beginning, which makes this a
            // prefix test.
            if (entry.path().filename().string().rfind("defaults.json.damaged-", 0) == 0) kept.push_back(entry.path());
        }
        ASSERT_EQ(kept.size(), 1u);
        if (!before.empty()) {
            std::ifstream in(kept[0], std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
        }
        // The next launch finds sound settings and says nothing.
        store = defaults::UserDefaults::open(file);
        launch();
        EXPECT_FALSE(model->takeSettingsNotice());
    }
}

TEST_F(GlimmoraDataSourceTest, TheScreenshotToolsLocationAndThumbnailSetting) {
    EXPECT_EQ(GlimmoraDataSource::systemScreenshotLocation(), screencapture::defaultScreenshotFolder());
    EXPECT_TRUE(GlimmoraDataSource::systemShowsThumbnail());

    // Values of the wrong type count as unset. The number gives the default folder, and the text
    // "NO" is not read as false, so the thumbnail stays on.
    toolSettings->setValue("location", Value::integer(4));
    toolSettings->setValue("show-thumbnail", Value::text("NO"));
    EXPECT_EQ(GlimmoraDataSource::systemScreenshotLocation(), screencapture::defaultScreenshotFolder());
    EXPECT_TRUE(GlimmoraDataSource::systemShowsThumbnail());

    // A real boolean is what switches the thumbnail off.
    toolSettings->setValue("show-thumbnail", Value::boolean(false));
    EXPECT_FALSE(GlimmoraDataSource::systemShowsThumbnail());

    launch();
    model->setSystemScreenshotLocation("/home/someone/Shots");
    EXPECT_EQ(GlimmoraDataSource::systemScreenshotLocation(), "/home/someone/Shots");
    EXPECT_EQ(toolSettings->value("location"), Value::text("/home/someone/Shots"));
    // The path comes from the stored setting and not from the desktop tool itself, so it is not
    // reported as a known save location, even though the model has just written it.
    EXPECT_FALSE(GlimmoraDataSource::systemScreenshotPlace().isKnownSaveLocation());
}

TEST_F(GlimmoraDataSourceTest, TheDesktopToolsOwnFolderWinsAndIsWrittenToo) {
    // Both sources hold a folder here, and the tool's own answer has to win over the stored
    // setting.
    toolFolder->hasSetting = true;
    toolFolder->value = "/srv/tool-saves-here";
    toolSettings->setValue("location", Value::text("/srv/stand-in"));
    EXPECT_EQ(GlimmoraDataSource::systemScreenshotPlace(),
              (screencapture::ScreenshotLocation{"/srv/tool-saves-here", screencapture::LocationOrigin::screenshotTool}));

    launch();
    model->setSystemScreenshotLocation("/srv/chosen");
    // One call writes to both places, so the stored setting stays in step with the tool and still
    // holds the right folder if the tool's answer is not available.
    EXPECT_EQ(toolFolder->writes, std::vector<std::string>{"/srv/chosen"});
    EXPECT_EQ(toolSettings->value("location"), Value::text("/srv/chosen"));
    EXPECT_EQ(GlimmoraDataSource::systemScreenshotLocation(), "/srv/chosen");
    EXPECT_TRUE(GlimmoraDataSource::systemScreenshotPlace().isKnownSaveLocation());
}

TEST_F(GlimmoraDataSourceTest, ChoosingASaveLocationStoresItAndCancellingCallsNothing) {
    launch();
    int completions = 0;
    model->chooseScreenshotLocation([&] { ++completions; });
    ASSERT_EQ(panelsMade.size(), 1u);
    EXPECT_EQ(panelsMade[0]->requests()[0].prompt, "Choose");
    // This tests that the option is absent, not that it is false, because the field is an
    // optional.
    EXPECT_FALSE(panelsMade[0]->requests()[0].canCreateDirectories);
    ASSERT_TRUE(panelsMade[0]->finish("/srv/shots"));
    EXPECT_EQ(completions, 0);  // queued on the main queue
    mainLoop.drain();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(GlimmoraDataSource::systemScreenshotLocation(), "/srv/shots");

    model->chooseScreenshotLocation([&] { ++completions; });
    ASSERT_TRUE(panelsMade[1]->cancel());
    // Draining after the cancel proves that no completion was even queued; without it a late call
    // would go unnoticed. The location chosen before stays in force.
    mainLoop.drain();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(GlimmoraDataSource::systemScreenshotLocation(), "/srv/shots");
}

TEST_F(GlimmoraDataSourceTest, ChooseFolderHandsOnThePathOnTheMainQueue) {
    panels::FakeFolderPanel panel;
    std::vector<std::string> chosen;
    // Works on a panel supplied by the caller and, unlike askForDirectory, does not hold back a
    // second request while one is open.
    GlimmoraDataSource::chooseFolder(panel, [&](std::string path) { chosen.push_back(path); });
    GlimmoraDataSource::chooseFolder(panel, [&](std::string path) { chosen.push_back(path); });
    EXPECT_EQ(panel.openCount(), 2u);  // several at once
    // One request is cancelled and the other answered. Both callbacks fill the same list, so the
    // result does not depend on which of them the cancel reaches.
    ASSERT_TRUE(panel.cancel());
    ASSERT_TRUE(panel.finish("/a/b"));
    mainLoop.drain();
    EXPECT_EQ(chosen, std::vector<std::string>{"/a/b"});
}

TEST_F(GlimmoraDataSourceTest, TheHelperSelectsByExactPathAndGivesTheNewestScreenshot) {
    const auto a = makeFolder("a");
    const auto b = makeFolder("b", {"only.png"});
    // Builds its own helper and does not call launch(), so every setting the indexer needs for a
    // quick and repeatable run is given here.
    GlimmoraDataSource::Collaborators c;
    c.defaults = store;
    DirectoryDataSource::Options options;
    options.indexer.processorCount = 1;
    // No detector and a tagger that gives no lemmas keep the indexing light; this test needs the
    // listing, not the recognised words.
    options.indexer.detector = nullptr;
    options.indexer.makeTagger = [] { return std::make_unique<text::NoLemmaTagger>(); };
    options.debounce = 20ms;
    c.directoryOptions = options;
    GlimmoraDataSourceHelper helper(std::move(c));
    auto& data = helper.dataSource();
    data.addDirectory(a.string());
    data.addDirectory(b.string());
    EXPECT_EQ(helper.getDirectories(), (std::vector<std::string>{pathText(a), pathText(b)}));
    // Nothing has been selected yet, so there is no newest image, although b already contains one.
    EXPECT_FALSE(helper.topImagePath());

    // The text is compared as it stands, with no tidying of the trailing slash, whereas
    // addDirectory accepts such a spelling.
    helper.setDirectoryWithPath(pathText(b) + "/");  // not exactly: nothing happens
    EXPECT_FALSE(data.selectedDirectoryIndex());
    helper.setDirectoryWithPath(pathText(b));
    EXPECT_EQ(data.selectedDirectoryIndex(), 1u);
    // The listing arrives through the main loop, so the path is polled until it appears.
    ASSERT_TRUE(mainLoop.runUntil([&] { return helper.topImagePath().has_value(); }, 20s));
    // The result is an ordinary file path and not the percent-encoded text that getDirectories
    // returns.
    EXPECT_EQ(*helper.topImagePath(), b / "only.png");
}

}  // namespace
}  // namespace glimmora
