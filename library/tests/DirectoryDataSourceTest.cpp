/*
 * Runs a DirectoryDataSource over a real temporary folder and checks the lists it publishes, the
 * searches it answers and the events it reports. Files are written from the test, the source
 * notices them after a quiet time, and its lists reach the fixture through a subscription while
 * the test runs the main loop by hand. Publishing a list and indexing its files finish at
 * different moments, so the tests wait for each separately. Text recognition, the words cache and
 * the usage reporter are process-wide defaults, replaced while a test runs. The last tests check
 * the list difference on its own and the thread rule for searching.
 */
#include "library/DirectoryDataSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "GlimmoraCore/ImageWordsCache.h"
#include "library/FolderListing.h"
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


// Holds the folder, the replaced defaults and the source under test. Nothing the source publishes
// arrives unless mainLoop runs, so the waits go through it rather than sleeping.
class DirectoryDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = dir.path() / "Shots folder";
        fs::create_directories(folder);
    }
    // Lets go of the source while the loop, the folder and the replaced defaults still exist.
    void TearDown() override { source.reset(); }

    // Makes a source that is not yet watching and subscribes to it. The short default times keep
    // the waits brief: a listing follows 200 ms of quiet, or 2 s at the latest when the quiet
    // never comes.
    std::shared_ptr<DirectoryDataSource> make(dispatch::Clock::duration debounce = 200ms,
                                              dispatch::Clock::duration maximumDelay = 2s) {
        DirectoryDataSource::Options options;
        options.indexer.processorCount = 2;
        options.indexer.detector = nullptr;
        options.indexer.makeTagger = [] { return std::make_unique<text::NoLemmaTagger>(); };
        options.debounce = debounce;
        options.maximumListingDelay = maximumDelay;
        auto directory = Directory::make(folder.string());
        EXPECT_TRUE(directory);
        auto s = DirectoryDataSource::create(*directory, false, options);
        // Subscribing delivers the current value at once. Before watching starts that value is
        // absent, so latest stays without a value while publications already becomes 1.
        subscription = s->screenshots().sink([this](const DirectoryDataSource::ScreenshotList& list) {
            latest = list;
            ++publications;
        });
        return s;
    }

    // Writes the file's own name as its content, so its size is the length of the name, then sets
    // the modification time, which decides its place in the list. The time has to be set last
    // because writing would change it again.
    void touch(const std::string& name, fs::file_time_type when = fs::file_time_type::clock::now()) {
        std::ofstream(folder / name) << name;
        fs::last_write_time(folder / name, when);
    }

    // Runs the main loop until a list is present and satisfies done, or 20 s have passed. A list
    // that arrived earlier counts too, so done must tell the awaited list from the one already
    // there.
    bool waitForList(const std::function<bool(const std::vector<NewScreenShot>&)>& done) {
        return mainLoop.runUntil([&] { return latest && done(*latest); }, 20s);
    }
    static std::vector<std::string> names(const std::vector<NewScreenShot>& list) {
        std::vector<std::string> result;
        for (const auto& s : list) result.push_back(s.fileName());
        return result;
    }
    // A search stops the process on the main thread, so it runs on a thread of its own. The main
    // thread waits in join meanwhile, and reading results afterwards needs no lock.
    std::vector<std::string> searchOffMain(const std::string& text) {
        std::vector<NewScreenShot> results;
        std::thread([&] { results = source->search(text); }).join();
        return names(results);
    }
    // Covers the indexing known so far; a file noticed later makes a further round, for which
    // tests wait by searching or by counting indexing_finished events.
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
    // Absent until the first listing, which differs from a present but empty list for an empty
    // folder.
    DirectoryDataSource::ScreenshotList latest;
    // Includes the delivery made at subscription, so tests compare it with an earlier reading or
    // allow for that one.
    int publications = 0;
};

// The capital extension of newest.PNG must count as an image and notes.txt must be left out, so
// three files give a list of two.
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
    // The event is awaited apart from the finished flag, since the two need not show up in the
    // same turn of the loop.
    ASSERT_TRUE(mainLoop.runUntil([&] { return !reporter->events("indexing_finished").empty(); }, 20s));
    EXPECT_EQ(searchOffMain("older"), std::vector<std::string>{"older.png"});
    // One search has been made by now, so exactly one query event is expected, carrying the text
    // as typed and its single result.
    const auto queries = reporter->events("search_query");
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(queries[0].attributes.at("results_count")), 1);
    EXPECT_EQ(std::get<std::string>(queries[0].attributes.at("search_term")), "older");
}

// Files that match equally well must not come out in the order the indexer happened to finish
// them.
TEST_F(DirectoryDataSourceTest, EqualScoresComeInTheFoldersOrderWhateverTheOrderOfFiling) {
    const auto now = fs::file_time_type::clock::now();
    touch("cat 1.png", now - 3h);
    touch("cat 2.png", now - 2h);
    // Both files get the same time, and b is created before a, so only the comparison by path can
    // put a first.
    touch("cat b.png", now - 1h);
    touch("cat a.png", now - 1h);
    source = make();
    source->startWatching();
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 4; }));
    ASSERT_TRUE(waitUntilFinishedIndexing());
    // Filed last, newest of all.
    touch("cat 3.png", now);
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 5; }));
    // The list of five can be published before the fifth file is indexed, so the search is
    // repeated until it finds them all.
    ASSERT_TRUE(mainLoop.runUntil([&] { return searchOffMain("cat").size() == 5; }, 20s));

    const std::vector<std::string> expected = {"cat 3.png", "cat a.png", "cat b.png", "cat 2.png", "cat 1.png"};
    EXPECT_EQ(searchOffMain("cat"), expected) << "equal scores newest first, files of the same time by path";
    EXPECT_EQ(searchOffMain("cat"), expected) << "and the same each time";
}

// Throws something recognition does not expect for every file, so the item's filing
// itself throws.
class ThrowingRecognizer : public vision::TextRecognizer {
public:
    // Not derived from std::exception, so a handler for that type alone would not catch it.
    struct Unexpected {};
    vision::RecognitionResult recognize(const std::filesystem::path&, const vision::ProgressHandler&) override {
        throw Unexpected{};
    }
};

// A file that cannot be filed must neither keep indexing from finishing nor put its name into the
// report.
TEST_F(DirectoryDataSourceTest, AnItemWhoseFilingThrowsIsReportedByItsExtensionAlone) {
    testsupport::ScopedDefault<&vision::setDefaultRecognizer> throwing{std::make_shared<ThrowingRecognizer>()};
    const auto now = fs::file_time_type::clock::now();
    touch("Secret Plans.PNG", now);
    touch("holiday.jpeg", now - 1h);
    source = make();
    source->startWatching();
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 2; }));
    ASSERT_TRUE(waitUntilFinishedIndexing());
    ASSERT_TRUE(mainLoop.runUntil([&] { return !reporter->events("indexing_finished").empty(); }, 20s));

    // A multiset keeps duplicates, so a file reported twice would make the comparison fail.
    std::multiset<std::string> extensions;
    for (const auto& event : reporter->events("indexing_item_failed")) {
        // A single attribute leaves no room for the file's name or path beside the extension,
        // which is reported in lower case: PNG becomes png.
        ASSERT_EQ(event.attributes.size(), 1u);
        extensions.insert(std::get<std::string>(event.attributes.at("file_extension")));
    }
    EXPECT_EQ(extensions, (std::multiset<std::string>{"jpeg", "png"}));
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
    // An hour ahead puts the changed file before second.png. The wait below needs that, because
    // the list already has two entries and its size alone would match the old one.
    fs::last_write_time(folder / "first.png", fs::file_time_type::clock::now() + 1h);
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 2 && l.front().fileName() == "first.png"; }));
    // 9 characters of the name plus the 5 of "grown" give 14, which shows that the entry was read
    // anew.
    EXPECT_EQ(latest->front().fileSize(), std::string("first.png").size() + 5);

    fs::remove(folder / "second.png");
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 1; }));
    // The index follows the list with a delay, so both searches are repeated: the removed file has
    // to go, and the changed one has to be found once, not once for each version.
    ASSERT_TRUE(mainLoop.runUntil([&] { return searchOffMain("second").empty(); }, 20s));
    ASSERT_TRUE(mainLoop.runUntil([&] { return searchOffMain("first").size() == 1; }, 20s));
}

// Ten files written well within the 500 ms of quiet must be gathered into one new list.
TEST_F(DirectoryDataSourceTest, ABurstOfFilesGivesOneListing) {
    source = make(500ms);
    source->startWatching();
    // The first listing of the empty folder must be over before publications is read, or it would
    // be counted with the burst.
    ASSERT_TRUE(waitForList([](const auto& l) { return l.empty(); }));
    const int before = publications;
    for (int i = 0; i < 10; ++i) touch("burst" + std::to_string(i) + ".png");
    ASSERT_TRUE(waitForList([](const auto& l) { return l.size() == 10; }));
    // Longer than the 500 ms quiet time, so a second listing caused by the same burst would have
    // been published by the end.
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

// Absent means that the folder could not be read, empty that it holds no images; a failed start
// must not turn the first into the second.
TEST_F(DirectoryDataSourceTest, AFolderThatCannotBeWatchedStaysAbsentNotEmpty) {
    // The folder has to exist here because make() builds a Directory from it. It is removed only
    // afterwards, so that watching is what fails.
    source = make();
    fs::remove_all(folder);
    source->startWatching();
    EXPECT_FALSE(source->isWatching());
    // Twice the quiet time, so a listing wrongly requested would have been published.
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
    // The weak pointer shows whether the waiting scan request still holds the instance after the
    // test has dropped its own pointer.
    std::weak_ptr<DirectoryDataSource> weak = source;
    source.reset();
    mainLoop.runFor(400ms);
    EXPECT_FALSE(latest.has_value());
    EXPECT_TRUE(weak.expired());
}

// With 300 ms of quiet and a limit of 600 ms, writes every 50 ms keep restarting the quiet time,
// so only the limit can bring the listing about.
TEST_F(DirectoryDataSourceTest, AFolderThatNeverStaysQuietIsStillListed) {
    touch("first.png");
    source = make(300ms, 600ms);
    source->startWatching();
    ASSERT_TRUE(waitForList([](const auto& list) { return list.size() == 1; }));

    // An image rewritten every 50 ms: never 300 ms of quiet.
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int i = 0; writing; ++i) {
            std::ofstream(folder / "busy.png") << i;
            std::this_thread::sleep_for(50ms);
        }
    });
    touch("new.png");
    // The result is kept and checked at the end instead of asserted here: leaving the test before
    // join would destroy a running thread, which ends the process.
    const bool listed = waitForList([](const auto& list) {
        const auto n = names(list);
        return std::find(n.begin(), n.end(), "new.png") != n.end();
    });
    writing = false;
    writer.join();
    EXPECT_TRUE(listed);
}

TEST_F(DirectoryDataSourceTest, ChangesToFilesThatAreNotImagesStartNoListing) {
    touch("shot.png");
    source = make(20ms);
    source->startWatching();
    ASSERT_TRUE(waitForList([](const auto& list) { return list.size() == 1; }));
    // Waits for the first indexing to report, so that the counts compared below can no longer
    // change because of it.
    ASSERT_TRUE(mainLoop.runUntil([&] { return reporter->events("indexing_finished").size() == 1; }, 20s));
    const int before = publications;
    // Appending to a log in the watched folder, and a hidden file despite its image extension,
    // both have to be ignored.
    for (int i = 0; i < 10; ++i) std::ofstream(folder / "app.log", std::ios::app) << i;
    std::ofstream(folder / ".hidden.png") << "x";
    // 15 times the quiet time of 20 ms, enough for an unwanted listing to show.
    mainLoop.runFor(300ms);
    EXPECT_EQ(publications, before);
    EXPECT_EQ(reporter->events("indexing_finished").size(), 1u);
}

TEST_F(DirectoryDataSourceTest, AWatchedFolderDeletedAndMadeAgainIsFollowedAgain) {
    touch("before.png");
    source = make(20ms);
    source->startWatching();
    ASSERT_TRUE(waitForList([](const auto& list) { return list.size() == 1; }));
    fs::remove_all(folder);
    ASSERT_TRUE(waitForList([](const auto& list) { return list.empty(); }));
    fs::create_directories(folder);
    touch("after.png");
    EXPECT_TRUE(waitForList([](const auto& list) { return names(list) == std::vector<std::string>{"after.png"}; }));
    // A further file shows that the new folder is really watched and was not just listed once when
    // it reappeared.
    touch("later.png");
    EXPECT_TRUE(waitForList([](const auto& list) { return list.size() == 2; }));
}

// Vanished entries are told by their key, which is the file's path followed directly by its
// modification time. Only keys of files directly in this folder that match no listed version may
// go.
TEST_F(DirectoryDataSourceTest, OnceTheFirstListIsIndexedTheCacheForgetsThisFoldersVanishedFiles) {
    const fs::path cacheFile = dir.path() / "cache" / "imageTagCache";
    // The function given here runs each block at once on the calling thread.
    auto cache = std::make_shared<ImageWordsCache>(cacheFile, [](dispatch::Block b) { b(); });
    testsupport::ScopedDefault<&ImageWordsCache::setShared> sharedCache{cache};
    const auto past = fs::file_time_type::clock::now() - 1h;
    touch("kept.png", past);
    const auto kept = makeScreenshot((folder / "kept.png").string());
    ASSERT_TRUE(kept);
    // The closing slash matters: without it, the folder "Shots folder 2" would look like part of
    // "Shots folder".
    const std::string here = folder.string() + "/";
    const std::string other = (dir.path() / "Other").string() + "/";
    const std::vector<std::pair<std::string, bool>> entries = {
        {kept->cacheKey(), true},                                         // still there, unchanged
        {here + "kept.png2001-02-03 04:05:06 +0000", false},             // an earlier version of it
        {here + "deleted.png2020-01-02 03:04:05 +0000", false},          // gone
        {here + "Inner/nested.png2020-01-02 03:04:05 +0000", true},      // a folder inside it
        {other + "elsewhere.png2020-01-02 03:04:05 +0000", true},        // another folder
        {folder.string() + " 2/x.png2020-01-02 03:04:05 +0000", true},  // a folder named like it
    };
    for (const auto& [key, stays] : entries) cache->writeToCache(key, {"words"});
    // The writes must be finished before the source starts, or an entry could arrive after the
    // forgetting and seem to have been kept.
    cache->waitUntilIdle();

    source = make(20ms);
    source->startWatching();
    ASSERT_TRUE(mainLoop.runUntil([&] { return !reporter->events("indexing_finished").empty(); }, 20s));
    cache->waitUntilIdle();
    for (const auto& [key, stays] : entries) EXPECT_EQ(cache->readFromCache(key).has_value(), stays) << key;

    // Only the first listing forgets: a file deleted later keeps its entry until a next start.
    touch("second.png", past);
    ASSERT_TRUE(waitForList([](const auto& list) { return list.size() == 2; }));
    fs::remove(folder / "kept.png");
    ASSERT_TRUE(waitForList([](const auto& list) { return list.size() == 1; }));
    // Three listings, the first, the one with second.png and the one without kept.png, each end
    // with an event. Waiting for the third gives a wrong removal time to happen.
    ASSERT_TRUE(mainLoop.runUntil([&] { return reporter->events("indexing_finished").size() >= 3; }, 20s));
    cache->waitUntilIdle();
    EXPECT_TRUE(cache->readFromCache(kept->cacheKey()));
    // The source goes before the local cache default does, as that is destroyed at the end of this
    // test and TearDown would come later.
    source.reset();
}

// "Reads" the file's contents as its one line of text.
class ContentRecognizer : public vision::TextRecognizer {
public:
    // Makes the recognized text depend on the content, which the name-based recognizer of the
    // fixture cannot do, so two versions of one file can be told apart.
    vision::RecognitionResult recognize(const std::filesystem::path& file, const vision::ProgressHandler&) override {
        std::ifstream in(file, std::ios::binary);
        vision::RecognitionResult result;
        result.observations.push_back({{{std::string(std::istreambuf_iterator<char>(in), {}), 0.9f}}});
        return result;
    }
};

// The cache key holds the time in whole seconds, so two versions written within one second share
// it. Words must therefore not be stored until that second is over.
TEST_F(DirectoryDataSourceTest, AFileRewrittenWithinItsSecondNeverKeepsTheFirstVersionsWords) {
    testsupport::ScopedDefault<&vision::setDefaultRecognizer> reader{std::make_shared<ContentRecognizer>()};
    auto cache = std::make_shared<ImageWordsCache>(dir.path() / "cache" / "imageTagCache", [](dispatch::Block b) { b(); });
    testsupport::ScopedDefault<&ImageWordsCache::setShared> sharedCache{cache};
    // Both versions carry a time in one second that has not passed yet: the second half
    // of a file written in two goes, as the listing sees it.
    using namespace std::chrono;
    const auto now = fs::file_time_type::clock::now();
    // Whole seconds, two ahead. If now is 10.4 s, second is 12 s and the versions are dated 12.1 s
    // and 12.55 s, which leaves time to index both before the second has passed.
    const auto second = floor<seconds>(now) + 2s;
    const fs::path file = folder / "halves.png";
    std::ofstream(file) << "firsthalf";
    fs::last_write_time(file, second + 100ms);
    source = make(20ms);
    source->startWatching();
    ASSERT_TRUE(waitForList([](const auto& list) { return list.size() == 1; }));
    ASSERT_TRUE(mainLoop.runUntil([&] { return reporter->events("indexing_finished").size() == 1; }, 20s));
    // Taken from the first version but valid for both, so the later reads with it show which
    // version's words were stored.
    const std::string key = latest->front().cacheKey();
    EXPECT_FALSE(cache->readFromCache(key));  // its second has not passed: nothing stored yet

    std::ofstream(file) << "secondhalf";
    fs::last_write_time(file, second + 550ms);
    ASSERT_TRUE(mainLoop.runUntil([&] { return reporter->events("indexing_finished").size() == 2; }, 20s));
    EXPECT_EQ(searchOffMain("secondhalf"), std::vector<std::string>{"halves.png"});
    EXPECT_TRUE(searchOffMain("firsthalf").empty());
    // Once the second has passed, the version that is still there is what is stored.
    EXPECT_TRUE(mainLoop.runUntil([&] { return cache->readFromCache(key).has_value(); }, 20s));
    EXPECT_EQ(cache->readFromCache(key), std::vector<std::string>{"secondhalf"});
    source.reset();
}

// The lists are compared as sets of entries, and the modification time is part of an entry. From
// a, b, c to aTouched, c, b only a is replaced; b and c changed places and appear in neither
// result.
TEST(DirectoryDataSourceDifference, IsByIdentitySoEqualTimesThatSwapPlacesAreUnchanged) {
    const FileTime t{std::chrono::seconds(1000)};
    const NewScreenShot a("/f/a.png", t, t, 1), b("/f/b.png", t, t, 1), c("/f/c.png", t, t, 1);
    const NewScreenShot aTouched("/f/a.png", t, t + std::chrono::seconds(5), 1);
    const auto diff = DirectoryDataSource::difference({a, b, c}, {aTouched, c, b});
    EXPECT_EQ(diff.insertions, std::vector<NewScreenShot>{aTouched});
    EXPECT_EQ(diff.removals, std::vector<NewScreenShot>{a});
    EXPECT_TRUE(DirectoryDataSource::difference({a, b}, {b, a}).empty());
}

TEST(DirectoryDataSourceDifference, AgainstAnEmptyListEveryEntryIsInsertedOrRemovedInItsListsOrder) {
    const FileTime t{std::chrono::seconds(1000)};
    const NewScreenShot a("/f/a.png", t, t, 1), b("/f/b.png", t, t, 1), c("/f/c.png", t, t, 1);
    // The names are deliberately out of alphabetical order, so a result sorted on the way would
    // not pass.
    const auto first = DirectoryDataSource::difference({}, {c, a, b});
    EXPECT_EQ(first.insertions, (std::vector<NewScreenShot>{c, a, b}));
    EXPECT_TRUE(first.removals.empty());
    const auto emptied = DirectoryDataSource::difference({b, c, a}, {});
    EXPECT_TRUE(emptied.insertions.empty());
    EXPECT_EQ(emptied.removals, (std::vector<NewScreenShot>{b, c, a}));
    EXPECT_TRUE(DirectoryDataSource::difference({}, {}).empty());
}

// Runs in the child process of the death test. The source is created but does not start watching,
// so the folder's contents play no part.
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
    // This style starts the test program again for the child instead of only forking it, which
    // matters where other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(searchOnTheMainThread(), "must not be on the main thread");
}

}  // namespace
}  // namespace glimmora
