#include "platform/filewatch/FolderWatch.h"

#include <gtest/gtest.h>

#include <fstream>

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
    bool onMainThread = true;

    std::unique_ptr<FolderWatch> watch() {
        return FolderWatch::start(dir.path().string(), [this] {
            ++changes;
            onMainThread = onMainThread && dispatch::MainQueue::isMainThread();
        });
    }
    bool waitForChange() {
        const int before = changes;
        return mainLoop.runUntil([&] { return changes > before; }, 10s);
    }
};

TEST_F(FolderWatchTest, EveryKindOfChangeIsReportedOnTheMainThread) {
    auto w = watch();
    ASSERT_TRUE(w);
    const fs::path file = dir.path() / "shot.png";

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

TEST_F(FolderWatchTest, NothingRunsAfterCancelAndAMissingFolderIsNotWatched) {
    auto w = watch();
    ASSERT_TRUE(w);
    std::ofstream(dir.path() / "a.png") << "x";
    w->cancel();
    mainLoop.runFor(50ms);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(w->isCancelled());

    EXPECT_FALSE(FolderWatch::start((dir.path() / "missing").string(), [] {}));
    std::ofstream(dir.path() / "file") << "x";
    EXPECT_FALSE(FolderWatch::start((dir.path() / "file").string(), [] {}));
}

}  // namespace
}  // namespace glimmora::filewatch
