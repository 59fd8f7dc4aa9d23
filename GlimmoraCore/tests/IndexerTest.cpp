/*
 * Exercises Indexer from the outside: batches of insertions and removals go in through indexItems,
 * and the tests check queries, the published progress and finished flag, and the batch
 * completions. FakeItem plays the indexed element and is scripted per test, while Probe and Gate
 * let a test know that an item is running and hold it there. Since items and completions run on
 * other threads, a test first waits on Probe, BatchDone or Lifetime and only then checks results.
 * Recorder subscribes before a batch is queued so that it sees the whole sequence of published
 * values.
 */
#include "GlimmoraCore/Indexer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/FakeLemmaTaggers.h"
#include "testsupport/Fences.h"

namespace glimmora {
namespace {

using namespace std::chrono_literals;

// Generous: only reached when something is broken.
constexpr auto timeout = 20s;

using testsupport::Gate;

// What the items of one test did: which calls began and ended, and how many ran at once.
class Probe {
public:
    // Counts the item as active and updates the peak in one locked step, so peak_ is the highest
    // number of items that were ever between begin and end together.
    void begin(int id) {
        std::lock_guard lock(mutex_);
        started_.push_back(id);
        peak_ = std::max(peak_, ++active_);
        changed_.notify_all();
    }
    // FakeItem calls this as its very last step. An item that throws or keeps its callbacks leaves
    // earlier, so it never shows up in ended_ and stays counted in active_.
    void end(int id) {
        std::lock_guard lock(mutex_);
        --active_;
        ended_.push_back(id);
        changed_.notify_all();
    }
    // The predicate runs with mutex_ held, so it may use only the Locked accessors; started() or
    // peak() would lock the same non-recursive mutex a second time. Returns false if the predicate
    // is still false when the timeout runs out, which is why callers wrap it in ASSERT_TRUE.
    bool waitUntil(const std::function<bool(const Probe&)>& predicate) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return predicate(*this); });
    }
    std::vector<int> started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    int peak() {
        std::lock_guard lock(mutex_);
        return peak_;
    }

    // For predicates, which run with the lock held.
    int activeLocked() const { return active_; }
    bool hasStartedLocked(int id) const { return std::find(started_.begin(), started_.end(), id) != started_.end(); }
    bool hasEndedLocked(int id) const { return std::find(ended_.begin(), ended_.end(), id) != ended_.end(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> started_;
    std::vector<int> ended_;
    int active_ = 0;
    int peak_ = 0;
};

// Signals when every copy of the item that carries it is gone.
class Lifetime {
public:
    // The pointer is null, yet a shared_ptr built with a deleter still runs it when the last copy
    // goes. Copies of one token count as one release together; each call to token() adds another.
    // The deleter uses this object, so the Lifetime must outlive its tokens.
    std::shared_ptr<void> token() {
        return std::shared_ptr<void>(nullptr, [this](void*) {
            std::lock_guard lock(mutex_);
            ++released_;
            changed_.notify_all();
        });
    }
    // The count is the number of separate token() calls expected to be released so far, over the
    // whole life of this object, not since the previous wait.
    bool waitForRelease(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return released_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int released_ = 0;
};

// The callbacks of an item that keeps them beyond its call, which items must not do.
struct KeptCallbacks {
    // Guards both callbacks, which the item stores during its call and the test later uses from
    // its own thread.
    std::mutex mutex;
    std::function<void(double)> progress;
    std::function<void(SearchableRepresentation)> completion;
};

// An item with fixed words. It reports the given fractions, completes (unless told not
// to), and can be held at its start by a gate.
struct FakeItem {
    int id = 0;
    std::vector<std::string> words = {};
    std::vector<double> progressSteps = {};
    std::shared_ptr<Probe> probe = nullptr;
    std::shared_ptr<Gate> gate = nullptr;
    // 0 makes the item return normally without completing, and 2 makes it complete twice within
    // one call.
    int completions = 1;
    // Reported after the completion but still inside the call, unlike the callbacks left in kept,
    // which are used once the call has returned.
    std::vector<double> progressAfterCompletion = {};
    std::shared_ptr<void> token = nullptr;
    // When set, the item returns without completing and leaves its callbacks here.
    std::shared_ptr<KeptCallbacks> kept = nullptr;
    // When set, the item throws instead of completing.
    bool throws = false;

    // Identity is the id alone, in step with the hash below. Two items with the same id but
    // different words or probes count as the same element when a removal is matched to an
    // insertion.
    bool operator==(const FakeItem& other) const { return id == other.id; }

    void searchableRepresentation(const IndexContext&, text::WordTokenizer&, std::function<void(double)> progress,
                                  std::function<void(SearchableRepresentation)> completion) const {
        // begin comes before the gate so that a test can see the item has started while it is
        // still held. Swapping the two would make every wait for a held item time out.
        if (probe) probe->begin(id);
        if (gate) gate->wait();
        if (throws) throw std::runtime_error("cannot file this item");
        if (kept) {
            std::lock_guard lock(kept->mutex);
            kept->progress = progress;
            kept->completion = completion;
            return;
        }
        // Everything from here to the end runs in order on the calling thread, so once end is
        // recorded, the progress and completion calls have already returned.
        for (double fraction : progressSteps) progress(fraction);
        for (int i = 0; i < completions; ++i) {
            SearchableRepresentation representation;
            representation.words.insert(words.begin(), words.end());
            completion(std::move(representation));
        }
        for (double fraction : progressAfterCompletion) progress(fraction);
        if (probe) probe->end(id);
    }
};

}  // namespace
}  // namespace glimmora

// A specialization of std::hash cannot be written inside namespace glimmora, so that namespace is
// closed above and reopened below. It has to come before the first use of Indexer<FakeItem>, which
// may need the hash.
template <>
struct std::hash<glimmora::FakeItem> {
    std::size_t operator()(const glimmora::FakeItem& item) const noexcept { return std::hash<int>{}(item.id); }
};

namespace glimmora {
namespace {

// Checks the concept here, so that a change to FakeItem that breaks it is reported at this line
// instead of deep inside the Indexer templates.
static_assert(IndexItem<FakeItem>);

using TestIndexer = Indexer<FakeItem>;
using Diff = CollectionDifference<FakeItem>;

// The processor count is fixed by the test, so the number of items running at once does not depend
// on the machine.
TestIndexer::Options testOptions(int processors = 1) {
    TestIndexer::Options options;
    options.processorCount = processors;
    options.makeTagger = [] { return std::make_unique<text::NoLemmaTagger>(); };
    options.detector = nullptr;
    return options;
}

// With the defaults, items run one at a time in the order of the insertions. Many expected
// progress sequences and the waits for a particular item rely on that.
std::shared_ptr<TestIndexer> makeIndexer(int processors = 1, IndexSpeed speed = IndexSpeed::fast) {
    return TestIndexer::create(speed, testOptions(processors));
}

// The completion of one batch: how often it came and with what.
class BatchDone {
public:
    // The returned function points at this object, so the BatchDone must stay alive for as long as
    // the indexer could still call it.
    std::function<void(double)> callback() {
        return [this](double seconds) {
            std::lock_guard lock(mutex_);
            ++calls_;
            seconds_ = seconds;
            thread_ = std::this_thread::get_id();
            changed_.notify_all();
        };
    }
    // Returns at the first completion, or at once if it has already come. False means that none
    // came within the timeout.
    bool wait() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return calls_ > 0; });
    }
    int calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    double seconds() {
        std::lock_guard lock(mutex_);
        return seconds_;
    }
    std::thread::id thread() {
        std::lock_guard lock(mutex_);
        return thread_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    // Negative until a completion arrives, so a check for at least 0.0 also shows that a duration
    // was really delivered.
    double seconds_ = -1.0;
    std::thread::id thread_;
};

// Every value a published property delivers, from its subscription on.
template <class T>
class Recorder {
public:
    // Subscribing delivers the current value at once, so the first entry is the state before the
    // test does anything: a Recorder on a new indexer's progress begins with 1.0.
    explicit Recorder(const reactive::Published<T>& published)
        : subscription_(published.sink([this](const T& value) {
              std::lock_guard lock(mutex_);
              values_.push_back(value);
          })) {}
    std::vector<T> values() {
        std::lock_guard lock(mutex_);
        return values_;
    }

private:
    std::mutex mutex_;
    std::vector<T> values_;
    // Must stay the last member. The sink already writes to values_ under mutex_ while the
    // subscription is being set up, so both must be constructed first; they are also destroyed
    // after it.
    reactive::Cancellable subscription_;
};

// Insertions come first and removals second. Both have the same type, so the compiler does not
// notice if a caller swaps them.
Diff changes(std::vector<FakeItem> insertions, std::vector<FakeItem> removals) {
    Diff diff;
    diff.insertions = std::move(insertions);
    diff.removals = std::move(removals);
    return diff;
}
Diff inserting(std::vector<FakeItem> items) { return changes(std::move(items), {}); }
Diff removing(std::vector<FakeItem> items) { return changes({}, std::move(items)); }

std::vector<int> ids(const std::vector<FakeItem>& items) {
    std::vector<int> result;
    for (const auto& item : items) result.push_back(item.id);
    return result;
}

// For checks in which the ranking of the results is not the point; ids keeps the order that the
// query returned.
std::vector<int> sortedIds(const std::vector<FakeItem>& items) {
    auto result = ids(items);
    std::sort(result.begin(), result.end());
    return result;
}

TEST(IndexerTest, ANewIndexerIsFinishedWithFullProgress) {
    auto indexer = makeIndexer();
    EXPECT_TRUE(indexer->isFinished().value());
    EXPECT_EQ(indexer->totalProgress().value(), 1.0);
    Recorder finished(indexer->isFinished());
    Recorder progress(indexer->totalProgress());
    EXPECT_EQ(finished.values(), std::vector<bool>{true});
    EXPECT_EQ(progress.values(), std::vector<double>{1.0});
    EXPECT_TRUE(indexer->query("anything").empty());
}

TEST(IndexerTest, AFirstBatchWithoutInsertionsLeavesItFinishedAndLaterBatchesAreLater) {
    auto indexer = makeIndexer();
    Recorder finished(indexer->isFinished());
    Recorder progress(indexer->totalProgress());

    BatchDone first;
    indexer->indexItems(Diff{}, first.callback());
    ASSERT_TRUE(first.wait());
    EXPECT_GE(first.seconds(), 0.0);
    // The first batch's end is announced even though nothing changed.
    EXPECT_EQ(finished.values(), (std::vector<bool>{true, true}));
    EXPECT_EQ(progress.values(), std::vector<double>{1.0});

    // This is the first batch with insertions but not the first batch, so it leaves the published
    // values alone: neither the reported 0.5 nor a reset to 0.0 may appear, while the item still
    // becomes searchable.
    BatchDone second;
    indexer->indexItems(inserting({FakeItem{.id = 1, .words = {"apple"}, .progressSteps = {0.5}}}),
                        second.callback());
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(finished.values(), (std::vector<bool>{true, true}));
    EXPECT_EQ(progress.values(), std::vector<double>{1.0});
    EXPECT_EQ(ids(indexer->query("apple")), std::vector<int>{1});
}

TEST(IndexerTest, ThreeSilentItemsAdvanceTheProgressInThirds) {
    auto indexer = makeIndexer();
    struct Observation {
        double progress;
        bool finished;
    };
    std::mutex mutex;
    std::vector<Observation> observations;
    // Reads the flag from inside the progress callback, which pairs each progress value with the
    // flag as it stood at that moment. Two separate recorders could not show how the two sequences
    // interleave.
    auto subscription = indexer->totalProgress().sink([&](const double& value) {
        std::lock_guard lock(mutex);
        observations.push_back({value, indexer->isFinished().value()});
    });
    Recorder finished(indexer->isFinished());

    BatchDone done;
    // None of the items reports a fraction, so each completion adds a whole share of one third.
    indexer->indexItems(inserting({FakeItem{.id = 1, .words = {"one"}}, FakeItem{.id = 2, .words = {"two"}},
                                            FakeItem{.id = 3, .words = {"three"}}}),
                        done.callback());
    ASSERT_TRUE(done.wait());

    std::lock_guard lock(mutex);
    const std::vector<double> expectedProgress = {1.0, 0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0};
    // An assertion that ends the test, because the loops below index observations by the expected
    // size.
    ASSERT_EQ(observations.size(), expectedProgress.size());
    for (std::size_t i = 0; i < expectedProgress.size(); ++i) {
        EXPECT_DOUBLE_EQ(observations[i].progress, expectedProgress[i]) << "value " << i;
    }
    // The progress is reset before the flag drops, and the flag stays down while the items
    // report; only the batch's last operation raises it again.
    EXPECT_TRUE(observations[1].finished);
    for (std::size_t i = 2; i < observations.size(); ++i) EXPECT_FALSE(observations[i].finished) << "value " << i;
    // The intermediate thirds are compared with a tolerance because they have no exact binary
    // form, but the last value has to be exactly 1.0.
    EXPECT_EQ(observations.back().progress, 1.0);
    EXPECT_EQ(finished.values(), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(indexer->isFinished().value());
}

TEST(IndexerTest, ReportedFractionsAddUpToExactlyOneItemEach) {
    auto indexer = makeIndexer();
    Recorder progress(indexer->totalProgress());
    BatchDone done;
    // With two items each share is 0.5. The fractions 0.25 and 0.75 of item 1 give 0.125 and
    // 0.375, its completion tops that up to 0.5, and item 2 brings it to 1.0. These values are
    // exact in binary, so plain equality works.
    indexer->indexItems(inserting({FakeItem{.id = 1, .words = {"a"}, .progressSteps = {0.25, 0.75}},
                                            FakeItem{.id = 2, .words = {"b"}}}),
                        done.callback());
    ASSERT_TRUE(done.wait());
    // Item 1 adds 0.25, 0.5 and 0.25 of its share; item 2 adds its whole share at once.
    EXPECT_EQ(progress.values(), (std::vector<double>{1.0, 0.0, 0.125, 0.375, 0.5, 1.0}));
}

TEST(IndexerTest, ALaterBatchKeepsTheProgressButItsItemsBecomeSearchable) {
    auto indexer = makeIndexer();
    Recorder finished(indexer->isFinished());
    Recorder progress(indexer->totalProgress());
    BatchDone first;
    indexer->indexItems(inserting({FakeItem{.id = 1, .words = {"first"}}}), first.callback());
    ASSERT_TRUE(first.wait());

    BatchDone second;
    indexer->indexItems(inserting({FakeItem{.id = 2, .words = {"second"}, .progressSteps = {0.3, 0.6}},
                                            FakeItem{.id = 3, .words = {"second", "third"}}}),
                        second.callback());
    ASSERT_TRUE(second.wait());
    EXPECT_GE(second.seconds(), 0.0);
    // All three values stem from the subscription and the first batch. The second batch adds
    // nothing, although one of its items reports 0.3 and 0.6.
    EXPECT_EQ(progress.values(), (std::vector<double>{1.0, 0.0, 1.0}));
    EXPECT_EQ(finished.values(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(sortedIds(indexer->query("second")), (std::vector<int>{2, 3}));
    EXPECT_EQ(ids(indexer->query("first")), std::vector<int>{1});
}

TEST(IndexerTest, ABatchOfRemovalsTakesItemsOutOfTheIndex) {
    auto indexer = makeIndexer();
    const FakeItem a{.id = 1, .words = {"apple"}};
    const FakeItem b{.id = 2, .words = {"apple", "banana"}};
    BatchDone first;
    indexer->indexItems(inserting({a, b}), first.callback());
    ASSERT_TRUE(first.wait());
    ASSERT_EQ(sortedIds(indexer->query("apple")), (std::vector<int>{1, 2}));

    BatchDone second;
    // The removal takes out only item 1's entry under the shared word; item 2 must still be found
    // under both of its words.
    indexer->indexItems(removing({a}), second.callback());
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(ids(indexer->query("apple")), std::vector<int>{2});
    EXPECT_EQ(ids(indexer->query("banana")), std::vector<int>{2});
    EXPECT_EQ(indexer->totalProgress().value(), 1.0);
}

TEST(IndexerTest, EveryBatchReportsItsDurationOnceEvenWhenEmpty) {
    auto indexer = makeIndexer();
    // The first pass is an indexer's first batch and the others are later ones, so both kinds are
    // covered with nothing to do.
    for (int batch = 0; batch < 3; ++batch) {
        BatchDone done;
        indexer->indexItems(Diff{}, done.callback());
        ASSERT_TRUE(done.wait());
        EXPECT_EQ(done.calls(), 1);
        EXPECT_GE(done.seconds(), 0.0);
        // The comparison above already fails for a NaN but would accept infinity.
        EXPECT_TRUE(std::isfinite(done.seconds()));
        EXPECT_NE(done.thread(), std::this_thread::get_id()) << "the completion runs on an indexer thread";
    }
}

TEST(IndexerTest, APausedIndexerStartsNothingUntilItResumes) {
    auto probe = std::make_shared<Probe>();
    auto indexer = makeIndexer();
    indexer->pause();
    BatchDone done;
    indexer->indexItems(inserting({FakeItem{.id = 1, .words = {"paused"}, .probe = probe},
                                            FakeItem{.id = 2, .words = {"paused"}, .probe = probe}}),
                        done.callback());

    // Another indexer goes through a whole batch meanwhile: time enough for the paused one's
    // work to have run had it been allowed to.
    auto witness = makeIndexer();
    BatchDone witnessDone;
    // The witness shares the probe, so one list shows both that it ran and that the paused items
    // did not.
    witness->indexItems(inserting({FakeItem{.id = 9, .words = {"witness"}, .probe = probe}}),
                        witnessDone.callback());
    ASSERT_TRUE(witnessDone.wait());

    EXPECT_EQ(probe->started(), std::vector<int>{9});
    EXPECT_EQ(done.calls(), 0);
    EXPECT_TRUE(indexer->query("paused").empty());
    // The flag and the progress are reset when the batch is handed over, not when its first item
    // runs, so a paused indexer already shows unfinished work.
    EXPECT_FALSE(indexer->isFinished().value());
    EXPECT_EQ(indexer->totalProgress().value(), 0.0);

    indexer->resume();
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(sortedIds(indexer->query("paused")), (std::vector<int>{1, 2}));
    EXPECT_TRUE(indexer->isFinished().value());
    EXPECT_EQ(indexer->totalProgress().value(), 1.0);
}

TEST(IndexerTest, PausingStopsQueuedItemsWhileARunningOneFinishes) {
    auto probe = std::make_shared<Probe>();
    auto gate = std::make_shared<Gate>();
    auto indexer = makeIndexer();
    BatchDone done;
    indexer->indexItems(inserting({FakeItem{.id = 1, .words = {"w"}, .probe = probe, .gate = gate},
                                            FakeItem{.id = 2, .words = {"w"}, .probe = probe}}),
                        done.callback());
    // Pausing before item 1 has started would hold it back too, and the wait for its end would
    // fail.
    ASSERT_TRUE(probe->waitUntil([](const Probe& p) { return p.hasStartedLocked(1); }));
    // Has to come before the gate opens. Otherwise item 1 could finish and item 2 start before the
    // pause takes hold.
    indexer->pause();
    gate->open();
    // The item ends only after its completion call has returned, so its words can be queried
    // straight away.
    ASSERT_TRUE(probe->waitUntil([](const Probe& p) { return p.hasEndedLocked(1); }));
    EXPECT_EQ(ids(indexer->query("w")), std::vector<int>{1});

    indexer->resume();
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(probe->started(), (std::vector<int>{1, 2}));
    EXPECT_EQ(sortedIds(indexer->query("w")), (std::vector<int>{1, 2}));
}

TEST(IndexerTest, RunsAsManyItemsAtOnceAsItsSpeedAllows) {
    struct Case {
        IndexSpeed speed;
        int processors;
        int expected;
    };
    // Fast runs one item per processor and standard half as many, but never fewer than one: 4
    // processors give 2 at standard speed, while 2 give 1 and 0 also gives 1.
    const Case cases[] = {
        {IndexSpeed::standard, 2, 1}, {IndexSpeed::fast, 2, 2},     {IndexSpeed::standard, 4, 2},
        {IndexSpeed::fast, 3, 3},     {IndexSpeed::standard, 0, 1}, {IndexSpeed::fast, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.speed)) + " with " + std::to_string(c.processors) + " processors");
        auto probe = std::make_shared<Probe>();
        auto gate = std::make_shared<Gate>();
        auto indexer = TestIndexer::create(c.speed, testOptions(c.processors));
        Diff diff;
        // Six items exceed the largest limit of 3, so in every case some have to queue. They share
        // one gate, so none can end before the test opens it.
        for (int id = 1; id <= 6; ++id)
            diff.insertions.push_back(FakeItem{.id = id, .words = {"w"}, .probe = probe, .gate = gate});
        BatchDone done;
        indexer->indexItems(diff, done.callback());

        const int expected = c.expected;
        ASSERT_TRUE(probe->waitUntil([expected](const Probe& p) { return p.activeLocked() == expected; }));
        // The queue is full now, with the first items of the batch: any further start
        // would show here and in the peak.
        auto firstStarted = probe->started();
        // The items that start together may reach the probe in any order, so only the set is
        // compared. With a limit of 3 it has to be 1, 2 and 3.
        std::sort(firstStarted.begin(), firstStarted.end());
        std::vector<int> firstItems(static_cast<std::size_t>(expected));
        std::iota(firstItems.begin(), firstItems.end(), 1);
        EXPECT_EQ(firstStarted, firstItems);
        gate->open();
        ASSERT_TRUE(done.wait());
        // Read after the batch is done, so it also covers the time after the gate opened, when
        // queued items take the place of finished ones.
        EXPECT_EQ(probe->peak(), expected);
        if (expected == 1) {
            // One at a time, the items run in the order of the insertions.
            EXPECT_EQ(probe->started(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        }
        EXPECT_EQ(indexer->query("w").size(), 6u);
    }
}

TEST(IndexerTest, ARemovalWaitsForTheInsertionQueuedBeforeIt) {
    auto probe = std::make_shared<Probe>();
    auto gate = std::make_shared<Gate>();
    // Two processors leave room for the second batch to run while item 1 is held, so only the
    // indexer's own ordering can keep the removal back.
    auto indexer = makeIndexer(2);
    const FakeItem held{.id = 1, .words = {"held"}, .probe = probe, .gate = gate};
    BatchDone first;
    indexer->indexItems(inserting({held}), first.callback());
    ASSERT_TRUE(probe->waitUntil([](const Probe& p) { return p.hasStartedLocked(1); }));

    // If the removal ran while item 1 was still held, it would find nothing to remove, and item 1
    // would be filed afterwards and stay. The expected result for the shared word is therefore
    // item 2 alone.
    BatchDone second;
    indexer->indexItems(changes({FakeItem{.id = 2, .words = {"held", "new"}}}, {held}),
                        second.callback());
    gate->open();
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(ids(indexer->query("held")), std::vector<int>{2});
    EXPECT_EQ(ids(indexer->query("new")), std::vector<int>{2});
}

TEST(IndexerTest, AQueryDuringIndexingFindsWhatIsIndexedSoFarBestFirst) {
    auto probe = std::make_shared<Probe>();
    auto gate = std::make_shared<Gate>();
    auto indexer = makeIndexer(1);
    BatchDone done;
    indexer->indexItems(
        inserting({FakeItem{.id = 1, .words = {"shared"}, .probe = probe},
                            FakeItem{.id = 2, .words = {"shared", "alpha"}, .probe = probe},
                            FakeItem{.id = 3, .words = {"shared", "alpha", "beta"}, .probe = probe, .gate = gate}}),
        done.callback());
    // One at a time: when the third has started, the first two are filed.
    ASSERT_TRUE(probe->waitUntil([](const Probe& p) { return p.hasStartedLocked(3); }));
    // Item 2 matches both query words and item 1 only one, hence this order. The later query with
    // three words ranks the items by 3, 2 and 1 matches.
    EXPECT_EQ(ids(indexer->query("shared alpha")), (std::vector<int>{2, 1}));
    EXPECT_TRUE(indexer->query("beta").empty());
    EXPECT_FALSE(indexer->isFinished().value());

    gate->open();
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(ids(indexer->query("shared alpha beta")), (std::vector<int>{3, 2, 1}));
}

TEST(IndexerTest, AnItemThatNeverCompletesIsNotIndexedButTheBatchFinishes) {
    auto indexer = makeIndexer();
    Recorder progress(indexer->totalProgress());
    BatchDone done;
    indexer->indexItems(inserting({FakeItem{.id = 1, .words = {"lost"}, .progressSteps = {0.5}, .completions = 0},
                                            FakeItem{.id = 2, .words = {"kept"}}}),
                        done.callback());
    ASSERT_TRUE(done.wait());
    EXPECT_TRUE(indexer->query("lost").empty());
    EXPECT_EQ(ids(indexer->query("kept")), std::vector<int>{2});
    EXPECT_TRUE(indexer->isFinished().value());
    // Each share is 0.5. Item 1 reports half of its share, 0.25, and never completes, so the other
    // 0.25 stays missing; item 2 then adds 0.5. The progress ends at 0.75 although the flag says
    // finished.
    EXPECT_EQ(progress.values(), (std::vector<double>{1.0, 0.0, 0.25, 0.75}));
}

TEST(IndexerTest, AnItemWhoseCallThrowsIsReportedAndTheBatchGoesOn) {
    std::mutex mutex;
    std::vector<int> failed;
    auto options = testOptions();
    // The lock is needed because the failure may be reported on an indexer thread. The callback
    // refers to locals of the test, which are declared before the indexer and so outlive it.
    options.itemFailed = [&](const FakeItem& item) {
        std::lock_guard lock(mutex);
        failed.push_back(item.id);
    };
    auto indexer = TestIndexer::create(IndexSpeed::fast, options);
    BatchDone done;
    indexer->indexItems(inserting({FakeItem{.id = 1, .words = {"lost"}, .throws = true},
                                   FakeItem{.id = 2, .words = {"kept"}}}),
                        done.callback());
    ASSERT_TRUE(done.wait());
    EXPECT_TRUE(indexer->query("lost").empty());
    EXPECT_EQ(ids(indexer->query("kept")), std::vector<int>{2});
    std::lock_guard lock(mutex);
    EXPECT_EQ(failed, std::vector<int>{1});
}

// Unchanged items with equal modification times can swap places between two listings, so a
// difference may remove and insert the same element. It must stay searchable, and nothing
// about it needs doing again.
TEST(IndexerTest, AnElementThatABatchBothRemovesAndInsertsStaysSearchable) {
    auto probe = std::make_shared<Probe>();
    auto indexer = makeIndexer();
    const FakeItem x{.id = 1, .words = {"xray"}, .probe = probe};
    const FakeItem y{.id = 2, .words = {"yankee"}, .probe = probe};
    const FakeItem z{.id = 3, .words = {"zulu"}, .probe = probe};
    BatchDone first;
    indexer->indexItems(inserting({x, y}), first.callback());
    ASSERT_TRUE(first.wait());

    BatchDone swapped;
    // Both items are in both lists, so the batch amounts to no change, whatever the order within
    // each list.
    indexer->indexItems(changes({y, x}, {x, y}), swapped.callback());
    ASSERT_TRUE(swapped.wait());
    EXPECT_EQ(ids(indexer->query("xray")), std::vector<int>{1});
    EXPECT_EQ(ids(indexer->query("yankee")), std::vector<int>{2});

    BatchDone mixed;
    // Item x cancels out, z is a real insertion and y a real removal, so one batch covers all
    // three situations.
    indexer->indexItems(changes({z, x}, {x, y}), mixed.callback());
    ASSERT_TRUE(mixed.wait());
    EXPECT_EQ(ids(indexer->query("xray")), std::vector<int>{1});
    EXPECT_TRUE(indexer->query("yankee").empty());
    EXPECT_EQ(ids(indexer->query("zulu")), std::vector<int>{3});
    // Each id appears once: x and y were not asked for their words again in either of the later
    // batches.
    EXPECT_EQ(probe->started(), (std::vector<int>{1, 2, 3}));
}

TEST(IndexerTest, ADroppedPausedIndexerIsDestroyedAndRunsNothingItQueued) {
    auto probe = std::make_shared<Probe>();
    Lifetime lifetime;
    auto indexer = makeIndexer(2);
    std::weak_ptr<TestIndexer> weak = indexer;
    // Pausing before the batch is queued ensures that none of its work has begun when the indexer
    // is dropped.
    indexer->pause();
    int calls = 0;
    auto completionToken = lifetime.token();
    indexer->indexItems(changes({FakeItem{.id = 1, .words = {"w"}, .probe = probe, .token = lifetime.token()},
                                            FakeItem{.id = 2, .words = {"w"}, .probe = probe, .token = lifetime.token()}}, {FakeItem{.id = 3, .token = lifetime.token()}}),
                        [&calls, completionToken](double) { ++calls; });
    // The local copy has to go, or the completion's token would never be released and the wait for
    // four releases would time out.
    completionToken.reset();

    indexer.reset();
    // Holds right after the reset, so the work still queued must not own the indexer; otherwise a
    // paused one would never go away.
    EXPECT_TRUE(weak.expired());
    // Every copy of the items and of the completion is gone, so nothing can run them any more.
    ASSERT_TRUE(lifetime.waitForRelease(4));
    EXPECT_TRUE(probe->started().empty());
    EXPECT_EQ(calls, 0);
}

TEST(IndexerTest, DroppingTheIndexerDoesNotWaitForARunningItemAndCancelsTheRest) {
    auto probe = std::make_shared<Probe>();
    auto gate = std::make_shared<Gate>();
    Lifetime lifetime;
    auto indexer = makeIndexer(1);
    int calls = 0;
    auto completionToken = lifetime.token();
    // Item 1 reports a fraction and completes only after the indexer has been dropped, so its
    // callbacks must cope with an indexer that no longer exists. The four tokens are those of the
    // three items and the completion.
    indexer->indexItems(
        inserting({FakeItem{.id = 1, .words = {"w"}, .progressSteps = {0.5}, .probe = probe, .gate = gate,
                                     .token = lifetime.token()},
                            FakeItem{.id = 2, .words = {"w"}, .probe = probe, .token = lifetime.token()},
                            FakeItem{.id = 3, .words = {"w"}, .probe = probe, .token = lifetime.token()}}),
        [&calls, completionToken](double) { ++calls; });
    completionToken.reset();
    // Without this wait, item 1 could still be queued when the indexer is dropped and be cancelled
    // along with the others.
    ASSERT_TRUE(probe->waitUntil([](const Probe& p) { return p.hasStartedLocked(1); }));

    indexer.reset();
    EXPECT_FALSE(gate->isOpen()) << "dropping the indexer waited for the running item";

    // The running item goes on to its end; what was queued behind it never starts.
    gate->open();
    ASSERT_TRUE(lifetime.waitForRelease(4));
    EXPECT_EQ(probe->started(), std::vector<int>{1});
    EXPECT_EQ(calls, 0);
}

// The owner may let go of the indexer from the completion, on one of the indexer's threads.
TEST(IndexerTest, AnIndexerDroppedFromItsOwnCompletionIsDestroyed) {
    Lifetime lifetime;
    // The extra level of shared_ptr lets the completion reach the very pointer that owns the
    // indexer and clear it from inside the call.
    auto owner = std::make_shared<std::shared_ptr<TestIndexer>>(makeIndexer(2));
    std::weak_ptr<TestIndexer> weak = *owner;
    (*owner)->indexItems(inserting({FakeItem{.id = 1, .words = {"w"}, .token = lifetime.token()}}),
                         [owner](double) { owner->reset(); });
    // From here on only the completion holds the outer pointer, so the test itself no longer keeps
    // the indexer alive.
    owner.reset();
    // The item lives in the index until the indexer's last part is gone.
    ASSERT_TRUE(lifetime.waitForRelease(1));
    EXPECT_TRUE(weak.expired());
}

TEST(IndexerTest, StopCancelsQueuedWorkAndKeepsWhatIsIndexed) {
    auto probe = std::make_shared<Probe>();
    auto gate = std::make_shared<Gate>();
    Lifetime lifetime;
    auto indexer = makeIndexer(1);
    BatchDone first;
    indexer->indexItems(inserting({FakeItem{.id = 1, .words = {"first"}}}), first.callback());
    ASSERT_TRUE(first.wait());

    BatchDone second;
    indexer->indexItems(inserting({FakeItem{.id = 2, .words = {"second"}, .probe = probe, .gate = gate},
                                            FakeItem{.id = 3, .words = {"second"}, .probe = probe, .token = lifetime.token()}}),
                        second.callback());
    ASSERT_TRUE(probe->waitUntil([](const Probe& p) { return p.hasStartedLocked(2); }));
    // Item 2 is running and is allowed to finish and be filed, while item 3 is still queued and
    // must never start.
    indexer->stop();
    gate->open();
    ASSERT_TRUE(probe->waitUntil([](const Probe& p) { return p.hasEndedLocked(2); }));

    // After a stop the indexer takes no more work, and still answers queries.
    BatchDone third;
    indexer->indexItems(inserting({FakeItem{.id = 4, .words = {"third"}, .probe = probe, .token = lifetime.token()}}),
                        third.callback());
    EXPECT_EQ(ids(indexer->query("first")), std::vector<int>{1});
    EXPECT_EQ(ids(indexer->query("second")), std::vector<int>{2});

    indexer.reset();
    // The two tokens belong to item 3, cancelled by the stop, and item 4, handed over after it.
    // Once both are released, no copy of either item is left that could still run.
    ASSERT_TRUE(lifetime.waitForRelease(2));
    // Item 1 has no probe, so only item 2 can appear here.
    EXPECT_EQ(probe->started(), std::vector<int>{2});
    EXPECT_EQ(second.calls(), 0);
    EXPECT_EQ(third.calls(), 0);
}

TEST(IndexerTest, ProgressStaysWithinZeroAndOneWhateverAnItemReports) {
    struct Case {
        const char* name;
        FakeItem item;
        std::vector<double> expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Traced for the last case: after the initial 1.0 and the reset to 0.0, -0.5 is raised to 0.0,
    // 1.5 is lowered to 1.0, the NaN publishes nothing, 0.25 takes the progress back down, and the
    // completion ends at 1.0. In the other cases nothing is published after the first completion.
    const Case cases[] = {
        {"progress after the completion", FakeItem{.id = 1, .words = {"w"}, .progressSteps = {0.5}, .progressAfterCompletion = {1.0, 0.2}},
         {1.0, 0.0, 0.5, 1.0}},
        {"a second completion", FakeItem{.id = 1, .words = {"w"}, .completions = 2}, {1.0, 0.0, 1.0}},
        {"fractions out of range and not a number", FakeItem{.id = 1, .words = {"w"}, .progressSteps = {-0.5, 1.5, nan, 0.25}},
         {1.0, 0.0, 0.0, 1.0, 0.25, 1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto indexer = makeIndexer();
        Recorder progress(indexer->totalProgress());
        BatchDone done;
        indexer->indexItems(inserting({c.item}), done.callback());
        ASSERT_TRUE(done.wait());
        EXPECT_EQ(progress.values(), c.expected);
        // The item is found exactly once, even when it completed twice.
        EXPECT_EQ(ids(indexer->query("w")), std::vector<int>{1});
    }
}

TEST(IndexerTest, CallbacksThatArriveAfterTheItemReturnedAreIgnored) {
    auto kept = std::make_shared<KeptCallbacks>();
    auto indexer = makeIndexer();
    Recorder progress(indexer->totalProgress());
    BatchDone done;
    indexer->indexItems(inserting({FakeItem{.id = 1, .words = {"late"}, .kept = kept}, FakeItem{.id = 2, .words = {"w"}}}),
                        done.callback());
    ASSERT_TRUE(done.wait());
    // Item 1 returns without reporting or completing, so its half is missing and only item 2's 0.5
    // is added.
    const std::vector<double> before = {1.0, 0.0, 0.5};
    ASSERT_EQ(progress.values(), before);

    std::lock_guard lock(kept->mutex);
    // The indexer is still alive here, so the late calls are ignored because the item's call has
    // ended, not because the indexer is gone.
    kept->progress(0.9);
    SearchableRepresentation representation;
    representation.words = {"late"};
    kept->completion(representation);
    EXPECT_TRUE(indexer->query("late").empty());
    EXPECT_EQ(progress.values(), before);
    // The kept completion holds a copy of the item, which holds the callbacks.
    kept->progress = nullptr;
    kept->completion = nullptr;
}

TEST(IndexerTest, WithTheDefaultOptionsItIndexesAndFindsItems) {
    // The only test that passes no options, so it alone runs with the indexer's own defaults for
    // the processor count, tagger and detector.
    auto indexer = TestIndexer::create(IndexSpeed::standard);
    BatchDone done;
    indexer->indexItems(inserting({FakeItem{.id = 1, .words = {"screenshot"}}}), done.callback());
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(ids(indexer->query("screenshot")), std::vector<int>{1});
}

}  // namespace
}  // namespace glimmora
