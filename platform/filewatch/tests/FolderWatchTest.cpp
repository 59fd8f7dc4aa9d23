/*
 * Makes real changes in a temporary folder and checks which of them reach the callback. The
 * fixture counts callbacks and lets the main loop run until the count rises or ten seconds pass.
 * The tests go through ordinary changes, loss and return of the folder, the name filter,
 * cancellation and paths that cannot be watched.
 */
#include "platform/filewatch/FolderWatch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/dispatch/MainQueue.h"
#include "testsupport/TestSupport.h"

namespace glimmora::filewatch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FolderWatchTest : public ::testing::Test {
protected:
    dispatch::ManualMainLoop mainLoop;
    testsupport::TempDir dir;
    int changes = 0;
    // One callback on another thread turns this false for the rest of the test.
    bool onMainThread = true;

    // The callback captures the fixture. Each watch is a local of a test body, so it is gone
    // before the fixture's members are.
    std::unique_ptr<FolderWatch> watch() {
        return FolderWatch::start(dir.path().string(), [this] {
            ++changes;
            onMainThread = onMainThread && dispatch::MainQueue::isMainThread();
        });
    }
    bool waitForChange() {
        // Waits for a rise and not for an exact number, because one action can cause several
        // events, which may arrive in one callback or in more.
        const int before = changes;
        return mainLoop.runUntil([&] { return changes > before; }, 10s);
    }
};

TEST_F(FolderWatchTest, EveryKindOfChangeIsReportedOnTheMainThread) {
    auto w = watch();
    ASSERT_TRUE(w);
    const fs::path file = dir.path() / "shot.png";

    // The unnamed stream closes at the end of the statement, which adds the close-after-write
    // event to the creation.
    std::ofstream(file) << "png";  // create + close after write
    EXPECT_TRUE(waitForChange());
    { std::ofstream(file, std::ios::app) << "more"; }  // written in place
    EXPECT_TRUE(waitForChange());
    fs::rename(file, dir.path() / "renamed.png");
    EXPECT_TRUE(waitForChange());
    fs::remove(dir.path() / "renamed.png");
    EXPECT_TRUE(waitForChange());
    EXPECT_TRUE(onMainThread);
}

TEST_F(FolderWatchTest, DeletingTheFolderItselfIsAChange) {
    auto w = watch();
    ASSERT_TRUE(w);
    fs::remove_all(dir.path());
    EXPECT_TRUE(waitForChange());
    fs::create_directory(dir.path());  // so the temporary folder's cleanup finds it
}

TEST_F(FolderWatchTest, AFolderThatGoesAndComesBackIsWatchedAgain) {
    const struct {
        const char* what;
        std::function<void(const fs::path& watched)> takeAway;
        std::function<void(const fs::path& watched)> bringBack;
    } cases[] = {
        {"deleted and made again", [](const fs::path& w) { fs::remove_all(w); },
         [](const fs::path& w) { fs::create_directories(w); }},
        {"its parent deleted and made again", [](const fs::path& w) { fs::remove_all(w.parent_path()); },
         [](const fs::path& w) { fs::create_directories(w); }},
        {"moved away and back", [&](const fs::path& w) { fs::rename(w, dir.path() / "elsewhere"); },
         [&](const fs::path& w) { fs::rename(dir.path() / "elsewhere", w); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path watched = dir.path() / "parent" / "Screenshots";
        fs::create_directories(watched);
        auto w = FolderWatch::start(watched.string(), [this] { ++changes; });
        ASSERT_TRUE(w);
        c.takeAway(watched);
        EXPECT_TRUE(waitForChange());
        c.bringBack(watched);
        EXPECT_TRUE(waitForChange());  // its coming back is a change
        // A file written in the moved-away folder is no longer ours.
        if (fs::exists(dir.path() / "elsewhere")) std::ofstream(dir.path() / "elsewhere" / "old.png") << "x";
        // Writing at the original path shows that the new watch is on the returned folder, beyond
        // its return having been noticed.
        std::ofstream(watched / "new.png") << "png";
        EXPECT_TRUE(waitForChange());
        // The watch ends before the clean-up, so the removals below do not count as changes for
        // the next case.
        w.reset();
        fs::remove_all(dir.path() / "parent");
        fs::remove_all(dir.path() / "elsewhere");
    }
}

TEST_F(FolderWatchTest, EntriesTheFilterRefusesAreNoChange) {
    auto w = FolderWatch::start(
        dir.path().string(), [this] { ++changes; }, [](std::string_view name) { return name.ends_with(".png"); });
    ASSERT_TRUE(w);
    for (int i = 0; i < 20; ++i) std::ofstream(dir.path() / "busy.log", std::ios::app) << i << "\n";
    fs::create_directory(dir.path() / "sub");
    // Nothing is expected to happen, so the loop runs for a fixed time to give wrong callbacks a
    // chance to show.
    mainLoop.runFor(200ms);
    EXPECT_EQ(changes, 0);
    std::ofstream(dir.path() / "shot.png") << "png";
    EXPECT_TRUE(waitForChange());
}

TEST_F(FolderWatchTest, NothingRunsAfterCancelAndAMissingFolderIsNotWatched) {
    auto w = watch();
    ASSERT_TRUE(w);
    std::ofstream(dir.path() / "a.png") << "x";
    // The main loop has not run since the file was written, so a callback already posted would
    // still be waiting here and must find the watch cancelled.
    w->cancel();
    mainLoop.runFor(50ms);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(w->isCancelled());

    EXPECT_FALSE(FolderWatch::start((dir.path() / "missing").string(), [] {}));
    std::ofstream(dir.path() / "file") << "x";
    // Unlike the missing path, a plain file can pass the access check and is refused when the
    // watch is added, because of IN_ONLYDIR.
    EXPECT_FALSE(FolderWatch::start((dir.path() / "file").string(), [] {}));
}

}  // namespace
}  // namespace glimmora::filewatch
