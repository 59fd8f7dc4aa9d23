#include "library/DirectoryDataSource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "GlimmoraCore/ImageWordsCache.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/reporting/FakeUsageReporter.h"
#include "testsupport/FakeLemmaTaggers.h"
#include "platform/vision/TesseractRecognizer.h"
#include "testsupport/FileNameRecognizer.h"
#include "testsupport/ScopedDefault.h"
#include "testsupport/TestSupport.h"

namespace glimmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;


class DirectoryDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = dir.path() / "Shots folder";
        fs::create_directories(folder);
    }
    void TearDown() override { source.reset(); }

    std::shared_ptr<DirectoryDataSource> make(dispatch::Clock::duration debounce = 200ms) {
        DirectoryDataSource::Options options;
        options.indexer.processorCount = 2;
        options.indexer.detector = nullptr;
        options.indexer.makeTagger = [] { return std::make_unique<text::NoLemmaTagger>(); };
        options.debounce = debounce;
        auto directory = Directory::make(folder.string());
        EXPECT_TRUE(directory);
        auto s = DirectoryDataSource::create(*directory, false, options);
        subscription = s->screenshots().sink([this](const DirectoryDataSource::ScreenshotList& list) {
            latest = list;
            ++publications;
        });
        return s;
    }

    void touch(const std::string& name, fs::file_time_type when = fs::file_time_type::clock::now()) {
        std::ofstream(folder / name) << name;
        fs::last_write_time(folder / name, when);
    }

    bool waitForList(const std::function<bool(const std::vector<NewScreenShot>&)>& done) {
        return mainLoop.runUntil([&] { return latest && done(*latest); }, 20s);
    }
    static std::vector<std::string> names(const std::vector<NewScreenShot>& list) {
        std::vector<std::string> result;
        for (const auto& s : list) result.push_back(s.fileName());
        return result;
    }
    std::vector<std::string> searchOffMain(const std::string& text) {
        std::vector<NewScreenShot> results;
        std::thread([&] { results = source->search(text); }).join();
        return names(results);
    }
    bool waitUntilFinishedIndexing() {
        return mainLoop.runUntil([&] { return source->indexer().isFinished().value(); }, 20s);
    }

    dispatch::ManualMainLoop mainLoop;
    testsupport::TempDir dir;
    fs::path folder;
    std::shared_ptr<reporting::FakeUsageReporter> reporter = std::make_shared<reporting::FakeUsageReporter>();
    testsupport::ScopedDefault<&vision::setDefaultRecognizer> recognizer{
        std::make_shared<testsupport::FileNameRecognizer>()};
    testsupport::ScopedDefault<&ImageWordsCache::setShared> noWordsCache{nullptr};
    testsupport::ScopedDefault<&reporting::Reporting::setShared> sharedReporter{reporter};
    std::shared_ptr<DirectoryDataSource> source;
    reactive::Cancellable subscription;
    DirectoryDataSource::ScreenshotList latest;
    int publications = 0;
};

TEST_F(DirectoryDataSourceTest, TheFirstListComesAfterWatchingStartsNewestFirstAndIsIndexed) {
    const auto now = fs::file_time_type::clock::now();
    touch("older.png", now - 1h);
    touch("newest.PNG", now);
    touch("notes.txt", now);
    source = make();
    mainLoop.drain();
    EXPECT_FALSE(latest.has_value());  // nothing before watching starts

    source->startWatching();
    EXPECT_TRUE(source->isWatching());
    mainLoop.drain();
    EXPECT_FALSE(latest.has_value());  // and nothing before the quiet time has passed
    ASSERT_TRUE(waitForList([](const auto& l) { return !l.empty(); }));
    EXPECT_EQ(names(*latest), (std::vector<std::string>{"newest.PNG", "older.png"}));

    ASSERT_TRUE(waitUntilFinishedIndexing());
    ASSERT_TRUE(mainLoop.runUntil([&] { return !reporter->events("indexing_finished").empty(); }, 20s));
    EXPECT_EQ(searchOffMain("older"), std::vector<std::string>{"older.png"});
    const auto queries = reporter->events("search_query");
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(queries[0].attributes.at("results_count")), 1);
    EXPECT_EQ(std::get<std::string>(queries[0].attributes.at("search_term")), "older");
}

TEST_F(DirectoryDataSourceTest, EqualScoresComeInTheFoldersOrderWhateverTheOrderOfFiling) {
    const auto now = fs::file_time_type::clock::now();
    touch("cat 1.png", now - 3h);
    touch("cat 2.png", now - 2h);
    touch("cat b.png", now - 1h);
    touch("cat a.png", now - 1h);
    source = make();
    source->startWatching();
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 4; }));
    ASSERT_TRUE(waitUntilFinishedIndexing());
    // Filed last, newest of all.
    touch("cat 3.png", now);
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 5; }));
    ASSERT_TRUE(mainLoop.runUntil([&] { return searchOffMain("cat").size() == 5; }, 20s));

    const std::vector<std::string> expected = {"cat 3.png", "cat a.png", "cat b.png", "cat 2.png", "cat 1.png"};
    EXPECT_EQ(searchOffMain("cat"), expected) << "equal scores newest first, files of the same time by path";
    EXPECT_EQ(searchOffMain("cat"), expected) << "and the same each time";
}

TEST_F(DirectoryDataSourceTest, FilesArrivingChangingAndLeavingAreFollowed) {
    touch("first.png");
    source = make();
    source->startWatching();
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 1; }));

    touch("second.png");
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 2; }));

    // Appended in place: same name, new size and modification time.
    { std::ofstream(folder / "first.png", std::ios::app) << "grown"; }
    fs::last_write_time(folder / "first.png", fs::file_time_type::clock::now() + 1h);
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 2 && l.front().fileName() == "first.png"; }));
    EXPECT_EQ(latest->front().fileSize(), std::string("first.png").size() + 5);

    fs::remove(folder / "second.png");
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 1; }));
    ASSERT_TRUE(mainLoop.runUntil([&] { return searchOffMain("second").empty(); }, 20s));
    ASSERT_TRUE(mainLoop.runUntil([&] { return searchOffMain("first").size() == 1; }, 20s));
}

TEST_F(DirectoryDataSourceTest, ABurstOfFilesGivesOneListing) {
    source = make(500ms);
    source->startWatching();
    ASSERT_TRUE(waitForList([](const auto& l) { return l.empty(); }));
    const int before = publications;
    for (int i = 0; i < 10; ++i) touch("burst" + std::to_string(i) + ".png");
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 10; }));
    mainLoop.runFor(700ms);
    EXPECT_EQ(publications - before, 1);
}

TEST_F(DirectoryDataSourceTest, DeletingTheWatchedFolderGivesAnEmptyList) {
    touch("a.png");
    source = make();
    source->startWatching();
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 1; }));
    fs::remove_all(folder);
    ASSERT_TRUE(waitForList([](const auto& l) { return l.empty(); }));
}

TEST_F(DirectoryDataSourceTest, AFolderThatCannotBeWatchedStaysAbsentNotEmpty) {
    source = make();
    fs::remove_all(folder);
    source->startWatching();
    EXPECT_FALSE(source->isWatching());
    mainLoop.runFor(400ms);
    EXPECT_FALSE(latest.has_value());
    EXPECT_EQ(publications, 1);  // only the current value at subscription
}

TEST_F(DirectoryDataSourceTest, StoppingDuringAPendingListingPublishesNothingAndReleasesTheInstance) {
    touch("a.png");
    source = make();
    source->startWatching();
    mainLoop.drain();  // the first scan request is on its way through the quiet time
    source->stop();
    std::weak_ptr<DirectoryDataSource> weak = source;
    source.reset();
    mainLoop.runFor(400ms);
    EXPECT_FALSE(latest.has_value());
    EXPECT_TRUE(weak.expired());
}

TEST(DirectoryDataSourceDifference, IsByIdentitySoEqualTimesThatSwapPlacesAreUnchanged) {
    const FileTime t{std::chrono::seconds(1000)};
    const NewScreenShot a("/f/a.png", t, t, 1), b("/f/b.png", t, t, 1), c("/f/c.png", t, t, 1);
    const NewScreenShot aTouched("/f/a.png", t, t + std::chrono::seconds(5), 1);
    const auto diff = DirectoryDataSource::difference({a, b, c}, {aTouched, c, b});
    EXPECT_EQ(diff.insertions, std::vector<NewScreenShot>{aTouched});
    EXPECT_EQ(diff.removals, std::vector<NewScreenShot>{a});
    EXPECT_TRUE(DirectoryDataSource::difference({a, b}, {b, a}).empty());
}

void searchOnTheMainThread() {
    dispatch::ManualMainLoop loop;
    DirectoryDataSource::Options options;
    options.indexer.processorCount = 1;
    options.indexer.detector = nullptr;
    options.indexer.makeTagger = [] { return std::make_unique<text::NoLemmaTagger>(); };
    auto s = DirectoryDataSource::create(Directory{"/tmp", "x"}, false, options);
    s->search("anything");
}

TEST(DirectoryDataSourceDeathTest, SearchingOnTheMainThreadStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(searchOnTheMainThread(), "must not be on the main thread");
}

}  // namespace
}  // namespace glimmora
