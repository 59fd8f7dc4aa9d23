/*
 * Tests how the typed text, the selected folder and the progress of indexing decide when a search
 * runs and what the grid shows. SearchBindings gets its text, its searcher and its outputs from
 * the fixture, which records each search in searches and each delivery in grid and status. The
 * quiet period runs on a virtual clock that moves only when a test advances it, while searches and
 * model updates take real time and have to be waited for. A test usually launches, selects a
 * folder, binds, types and then waits. The last test checks the trimming of text on its own.
 */
#include "shell/app/SearchBindings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <optional>

#include "platform/reactive/CurrentValueSubject.h"
#include "platform/reactive/VirtualTimeScheduler.h"
#include "testsupport/GatedRecognizer.h"
#include "testsupport/ModelFixture.h"

namespace glimmora {
namespace {

using namespace std::chrono_literals;

// One finished search: which folder was asked and for what. The default equality lets a test
// compare whole sequences of them.
struct Search {
    std::string folder;
    std::string text;
    bool operator==(const Search&) const = default;
};

// The mutex guards searches, which the searcher may fill from another thread. The grid and status
// members are written without it, which relies on the outputs arriving on the thread that reads
// them.
class SearchBindingsTest : public testsupport::ModelFixture {
protected:
    // byIndex: the folder's own search over what has been filed so far; otherwise a match
    // of the file names in the folder's list.
    void bind(bool byIndex = false) {
        SearchBindings::Options options;
        // Puts the quiet period on the virtual clock, so no time passes for it until a test calls
        // advance().
        options.debounceScheduler = &clock;
        options.searcher = [this, byIndex](DirectoryDataSource& folder, const std::string& text) {
            if (byIndex) {
                // The search is done before the lock is taken and recorded after it, so an entry
                // in searches means a completed search and the mutex is not held during a slow
                // one.
                std::vector<NewScreenShot> found = folder.search(text);
                std::lock_guard lock(mutex);
                searches.push_back({folder.directoryPath(), text});
                return found;
            }
            std::vector<NewScreenShot> found;
            // A folder whose list has not loaded yet gives no matches, but the search is still
            // recorded.
            if (auto list = folder.screenshots().value()) {
                std::copy_if(list->begin(), list->end(), std::back_inserter(found), [&](const NewScreenShot& s) {
                    return s.fileName().find(text) != std::string::npos;
                });
            }
            std::lock_guard lock(mutex);
            searches.push_back({folder.directoryPath(), text});
            return found;
        };
        SearchBindings::Outputs outputs;
        outputs.grid = [this](const std::vector<NewScreenShot>& items, long long columns) {
            grid = items;
            gridColumns = columns;
            ++gridUpdates;
        };
        outputs.status = [this](const SearchWindowStatus& s) { status = s; };
        bindings = std::make_unique<SearchBindings>(helper->sharedDataSource(), text.publisher(), outputs, options);
    }
    void TearDown() override {
        // The outputs and the searcher capture the fixture, so the bindings go before the base
        // class takes the model apart.
        bindings.reset();
        ModelFixture::TearDown();
    }

    // Types text and lets the quiet period pass.
    void typeAndWait(const std::string& typed) {
        text.send(typed);
        // Exactly the quiet period, which is enough to start a search. The search may still be
        // running on return, so callers wait for its effect.
        clock.advance(300ms);
    }
    std::vector<Search> searched() {
        std::lock_guard lock(mutex);
        return searches;
    }
    // Waits for at least count searches; a test that needs an exact number compares it afterwards.
    bool waitForSearches(std::size_t count) {
        return waitUntil([&] { return searched().size() >= count; });
    }
    // The order of names matters. With an empty list it waits for an empty grid to be delivered,
    // not merely for no grid so far.
    bool waitForGrid(const std::vector<std::string>& names) {
        return waitUntil([&] {
            if (!grid) return false;
            std::vector<std::string> shown;
            for (const auto& s : *grid) shown.push_back(s.fileName());
            return shown == names;
        });
    }
    // Takes the path from the selected source, so that it equals what the searcher records even if
    // the model spells it differently. The argument is used when no folder is selected.
    std::string pathOf(const std::filesystem::path& folder) {
        return model->selectedDataSource() ? model->selectedDataSource()->directoryPath() : folder.string();
    }

    reactive::VirtualTimeScheduler clock;
    reactive::Published<std::string> text{""};
    std::mutex mutex;
    std::vector<Search> searches;
    // Stays unset until the first delivery, which tells "nothing shown yet" from "an empty grid".
    std::optional<std::vector<NewScreenShot>> grid;
    long long gridColumns = 0;
    int gridUpdates = 0;
    std::optional<SearchWindowStatus> status;
    // Declared last and so destroyed first, before the members its callbacks write to.
    std::unique_ptr<SearchBindings> bindings;
};

TEST_F(SearchBindingsTest, TrimmedRepeatsAreDroppedAndABurstIsSearchedOnce) {
    launch();
    select(makeFolder("shots"));
    const std::string folder = pathOf({});
    bind();

    // The clock stands still between these, so each replaces the one before and the burst ends in
    // one search, for "cat".
    text.send("c");
    text.send("ca");
    text.send("cat");
    text.send("cat ");
    clock.advance(299ms);
    clock.advance(1ms);
    ASSERT_TRUE(waitForSearches(1));

    typeAndWait("cat  \n");  // the same text once trimmed: no search
    typeAndWait("a");
    // Each of the two differs from the text before it, so neither is dropped as a repeat. Once the
    // period has passed only "a" is left, which gives the second "a" in the expected list.
    text.send("ab");
    text.send("a");  // back to the last text within the quiet period: searched again
    clock.advance(300ms);
    typeAndWait("   ");  // nothing to search
    typeAndWait("dog");
    ASSERT_TRUE(waitForSearches(4));
    EXPECT_EQ(searched(), (std::vector<Search>{{folder, "cat"}, {folder, "a"}, {folder, "a"}, {folder, "dog"}}));
}

TEST_F(SearchBindingsTest, TheGridShowsTheFolderUntilASearchAndAgainWhenTheFieldIsCleared) {
    launch();
    select(makeFolder("shots", {"cat.png", "dog.png"}));
    // Indexing has to be over before binding, so that its progress cannot cause updates that the
    // test would count.
    ASSERT_TRUE(waitUntil([&] {
        return model->screenshots().value().has_value() && model->progress().value().isFinished;
    }));
    bind();
    mainLoop.drain();
    EXPECT_EQ(gridUpdates, 0) << "nothing is shown before the first quiet period";

    clock.advance(300ms);
    // Either order will do, since the two files are made almost together and may carry the same
    // time.
    ASSERT_TRUE(waitForGrid({"cat.png", "dog.png"}) || waitForGrid({"dog.png", "cat.png"}));
    EXPECT_EQ(gridColumns, 3);

    typeAndWait("dog");
    ASSERT_TRUE(waitForGrid({"dog.png"}));
    typeAndWait("zebra");
    ASSERT_TRUE(waitForGrid({}));
    ASSERT_TRUE(waitUntil([&] { return status && status->message; }));
    EXPECT_EQ(*status->message, "Sorry, we found no images that match that search");

    typeAndWait(" ");
    ASSERT_TRUE(waitUntil([&] { return grid && grid->size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return status && !status->message && status->isFinished; }));
    EXPECT_EQ(status->placeholder, "Searching in shots");

    // Neither text nor clock changes here: a new number of columns reaches the grid by itself.
    model->preferencesDataSource().numberOfColumns.send(5);
    ASSERT_TRUE(waitUntil([&] { return gridColumns == 5; }));
}

TEST_F(SearchBindingsTest, ANewScreenshotJoinsTheFolderListButNotTheShownResults) {
    launch();
    const auto folder = makeFolder("shots", {"cat.png", "dog.png"});
    select(folder);
    ASSERT_TRUE(waitUntil([&] {
        return model->screenshots().value().has_value() && model->progress().value().isFinished;
    }));
    bind();
    typeAndWait("dog");
    ASSERT_TRUE(waitForGrid({"dog.png"}));
    const auto searchesBefore = searched().size();

    // The temporary stream is closed at the end of the statement, so the file is complete. Its
    // name contains "dog", so a repeated search would find it and change the grid.
    std::ofstream(folder / "dog-two.png") << "dog-two";
    ASSERT_TRUE(waitUntil([&] {
        const auto& list = model->screenshots().value();
        return list && list->size() == 3;
    }));
    // Lets whatever the new file has queued be delivered before checking that nothing changed.
    mainLoop.drain();
    EXPECT_TRUE(waitForGrid({"dog.png"})) << "the results stay until the text changes";
    EXPECT_EQ(searched().size(), searchesBefore);

    typeAndWait("");
    ASSERT_TRUE(waitUntil([&] { return grid && grid->size() == 3; })) << "with no search the new file shows";
}

TEST_F(SearchBindingsTest, WithoutFoldersTheMessageAsksForOne) {
    launch();
    bind();
    typeAndWait("cat");
    ASSERT_TRUE(waitUntil([&] { return status.has_value() && grid.has_value(); }));
    EXPECT_EQ(status->message, "Drag and drop a folder here to get started");
    EXPECT_EQ(status->placeholder, "Glimmora search");
    EXPECT_TRUE(grid->empty());
    EXPECT_TRUE(searched().empty()) << "no folder is selected, so nothing is searched";
}

TEST_F(SearchBindingsTest, SelectingAnotherFolderSearchesItWithTheSameText) {
    launch();
    const auto first = makeFolder("first", {"cat-one.png"});
    const auto second = makeFolder("second", {"cat-two.png", "dog.png"});
    select(first);
    const std::string firstPath = pathOf(first);
    ASSERT_TRUE(waitUntil([&] {
        return model->screenshots().value().has_value() && model->progress().value().isFinished;
    }));
    bind();
    typeAndWait("cat");
    ASSERT_TRUE(waitForGrid({"cat-one.png"}));

    // The text and the clock are left alone, so the selection by itself must start the search.
    select(second);
    const std::string secondPath = pathOf(second);
    ASSERT_TRUE(waitForGrid({"cat-two.png"}));
    const auto all = searched();
    // Not an exact number, because indexing the second folder may bring further searches. Just the
    // first, the last and the text are certain.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.front(), (Search{firstPath, "cat"}));
    EXPECT_EQ(all.back(), (Search{secondPath, "cat"}));
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const Search& s) { return s.text == "cat"; }));
}

// Opens the recognizers' gate once: when called, or at the latest when the test ends, so
// that no recognition is left waiting.
struct GateOpener {
    std::promise<void>& promise;
    bool opened = false;
    void operator()() {
        // A promise throws when it is set twice, so a gate opened by the test must not be opened
        // again by the destructor.
        if (!opened) promise.set_value();
        opened = true;
    }
    ~GateOpener() { (*this)(); }
};

TEST_F(SearchBindingsTest, TheSearchRunsAgainWhenTheFirstIndexingFinishes) {
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    // Declared after the promise and so destroyed before it, which leaves the destructor a live
    // promise to set, also when an assertion ends the test early.
    GateOpener opener{open};
    // Set before launch(), so that the indexing started afterwards uses it.
    vision::setDefaultRecognizer(std::make_shared<testsupport::GatedRecognizer>(gate));
    launch();
    select(makeFolder("shots", {"cat.png", "dog.png"}));
    // The files are listed but the gate holds their recognition, so indexing cannot finish yet.
    ASSERT_TRUE(waitUntil([&] {
        return model->screenshots().value().has_value() && !model->progress().value().isFinished;
    }));
    bind();
    typeAndWait("cat");
    ASSERT_TRUE(waitForSearches(1));
    // Real time, not the virtual clock: it gives an unwanted search the chance to show itself.
    mainLoop.runFor(20ms);
    EXPECT_EQ(searched().size(), 1u) << "nothing new while indexing";

    // Nothing is typed and the clock is not moved, so the second search comes from the end of
    // indexing.
    opener();
    ASSERT_TRUE(waitForSearches(2));
    const auto all = searched();
    EXPECT_EQ(all[0].text, "cat");
    EXPECT_EQ(all[1].text, "cat");
}

// Recognises the first `free` files at once (in whatever order the indexer takes them);
// the later ones wait for the gate.
class PartlyGatedRecognizer : public vision::TextRecognizer {
public:
    PartlyGatedRecognizer(std::shared_future<void> gate, int free) : gate_(std::move(gate)), free_(free) {}
    vision::RecognitionResult recognize(const std::filesystem::path& file, const vision::ProgressHandler&) override {
        // fetch_add returns the count before this call, so with free at 3 the calls numbered 0, 1
        // and 2 pass and number 3 waits. The counter is atomic because recognitions may run on
        // several threads.
        if (calls_.fetch_add(1) >= free_) gate_.wait();
        vision::RecognitionResult result;
        // Each file reads as "cat" whatever it is called, so a search of the index finds exactly
        // the files already filed.
        result.observations.push_back({{{"cat", 0.9f}}});
        (void)file;
        return result;
    }

private:
    std::shared_future<void> gate_;
    const int free_;
    std::atomic<int> calls_{0};
};

TEST_F(SearchBindingsTest, WhileTheFirstIndexingRunsTheSearchRunsAgainAtMostEveryHalfSecondAndOnceAtTheEnd) {
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    GateOpener opener{open};
    vision::setDefaultRecognizer(std::make_shared<PartlyGatedRecognizer>(gate, 3));
    launch();
    select(makeFolder("shots", {"a.png", "b.png", "c.png", "d.png"}));
    // Must search the index, since none of the four file names contains "cat".
    bind(/*byIndex=*/true);
    typeAndWait("cat");
    ASSERT_TRUE(waitForSearches(1));
    // Three are filed while the fourth waits: indexing goes on.
    ASSERT_TRUE(waitUntil([&] {
        const auto progress = model->progress().value();
        // Three of four files give 0.75; the tiny margin absorbs rounding.
        return !progress.isFinished && progress.progress >= 0.75 - 1e-9;
    }));
    mainLoop.runFor(50ms);
    const std::size_t beforeInterval = searched().size();
    // The clock has not moved since the typing, so no interval has passed: one search for the text
    // and at most one for progress.
    EXPECT_LE(beforeInterval, 2u) << "progress within half a second searches at most once more";

    clock.advance(SearchBindings::kIndexingRefreshInterval);
    ASSERT_TRUE(waitUntil([&] { return grid && grid->size() == 3; }))
        << "the screenshots filed so far show while indexing goes on";
    EXPECT_FALSE(model->progress().value().isFinished);
    const std::size_t whileIndexing = searched().size();
    // The fourth file still waits at the gate, so progress stands still and five more intervals
    // must bring no search.
    clock.advance(5 * SearchBindings::kIndexingRefreshInterval);
    mainLoop.runFor(50ms);
    EXPECT_EQ(searched().size(), whileIndexing) << "no progress, no search";

    opener();
    ASSERT_TRUE(waitUntil([&] { return model->progress().value().isFinished; }));
    ASSERT_TRUE(waitForSearches(whileIndexing + 1));
    // Passes five further intervals after the end, so that a late repeat would be counted.
    clock.advance(5 * SearchBindings::kIndexingRefreshInterval);
    mainLoop.runFor(50ms);
    EXPECT_EQ(searched().size(), whileIndexing + 1) << "once at the end";
    for (const Search& s : searched()) EXPECT_EQ(s.text, "cat");
}

TEST_F(SearchBindingsTest, GoneBindingsDeliverNothing) {
    launch();
    select(makeFolder("shots", {"cat.png"}));
    bind();
    typeAndWait("cat");
    // The search may already be under way at this point; its result must not reach outputs whose
    // bindings are gone.
    bindings.reset();
    mainLoop.runFor(50ms);
    EXPECT_FALSE(grid.has_value());
}

}  // namespace
}  // namespace glimmora

namespace glimmora {
namespace {

TEST(SearchTextTrimmingTest, WhitespaceAndNewlinesGoFromBothEnds) {
    struct Case {
        const char* typed;
        const char* searched;
    };
    // Whitespace inside the text stays, as in "red cat". Spaces outside ASCII take several bytes
    // in UTF-8, so trimming has to remove whole characters and leave the accented letters at both
    // ends of the last row intact.
    const Case cases[] = {
        {"cat", "cat"},
        {"  cat \n", "cat"},
        {"\tred cat\r\n", "red cat"},
        {"   ", ""},
        {"", ""},
        {"\xC2\xA0" "cat" "\xE3\x80\x80", "cat"},          // no-break space, ideographic space
        {"\xE2\x80\xA8" "caf\xC3\xA9" "\xE2\x80\x89", "caf\xC3\xA9"},  // line separator, thin space
        {"\xC3\xA9t\xC3\xA9 ", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchBindings::trimmed(c.typed), c.searched) << c.typed;
    }
}

}  // namespace
}  // namespace glimmora
