/*
 * Tests the Publisher operators by feeding them from subjects and comparing what comes out with a
 * list. Table-driven suites cover the single-input operators, debounce, combineLatest and zip;
 * single tests cover cancellation, completion, sharing, assignment and lifetimes. Recording
 * subscribes on construction and collects values and completions. Time-dependent cases use a
 * virtual scheduler, so nothing is delivered there until the test advances it or runs its pending
 * work. The last test joins several operators into one pipeline.
 */
#include "platform/reactive/Publisher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/reactive/PassthroughSubject.h"
#include "platform/reactive/CurrentValueSubject.h"
#include "platform/reactive/VirtualTimeScheduler.h"

namespace glimmora::reactive {
namespace {

using namespace std::chrono_literals;

// Subscribes in its constructor and keeps the results. The callbacks capture this, so an instance
// has to stay where it was built. The handle is declared last and is therefore destroyed first,
// which ends the subscription while the vector and counter still exist.
template <class T>
struct Recording {
    std::vector<T> values;
    int completions = 0;
    Cancellable subscription;

    explicit Recording(const Publisher<T>& publisher) {
        // A current value is recorded during this sink call, before subscription has been
        // assigned.
        subscription = publisher.sink([this](const T& v) { values.push_back(v); }, [this] { ++completions; });
    }
};

struct OperatorCase {
    std::string name;
    // Builds the operator under test on top of the input the test passes in, so that a row holds
    // no subject or subscription of its own.
    std::function<Publisher<int>(const Publisher<int>&)> apply;
    std::vector<int> inputs;
    std::vector<int> expected;
    bool completesEarly;  // completes before the upstream does
};

class SingleInputOperators : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(SingleInputOperators, TransformValuesInOrder) {
    const OperatorCase& c = GetParam();
    PassthroughSubject<int> input;
    Recording<int> out(c.apply(input.publisher()));
    for (int v : c.inputs) {
        input.send(v);
    }
    EXPECT_EQ(out.values, c.expected);
    EXPECT_EQ(out.completions, c.completesEarly ? 1 : 0);
    // For an operator that completed early, this second completion must not be counted again.
    input.sendCompletion();
    EXPECT_EQ(out.completions, 1);  // the completion passes through every operator, once
}

// The ScanRunningSum row starts from 100 and gets 1, 2, 3, giving 101, 103, 106: the seed itself
// is not emitted. RemoveDuplicates lets 1 through a second time because 2 came between.
INSTANTIATE_TEST_SUITE_P(
    Table, SingleInputOperators,
    ::testing::Values(
        OperatorCase{"Map", [](const Publisher<int>& p) { return p.map([](int v) { return v * 10; }); }, {1, 2, 2}, {10, 20, 20}, false},
        OperatorCase{"CompactMapDropsAbsentResults",
                     [](const Publisher<int>& p) {
                         // Odd inputs give no result and vanish; 2, 4 and 6 become 1, 2 and 3.
                         return p.compactMap([](int v) { return v % 2 == 0 ? std::optional<int>(v / 2) : std::nullopt; });
                     },
                     {1, 2, 3, 4, 6},
                     {1, 2, 3},
                     false},
        OperatorCase{"Filter", [](const Publisher<int>& p) { return p.filter([](int v) { return v > 2; }); }, {1, 3, 2, 5}, {3, 5}, false},
        OperatorCase{"ScanRunningSum",
                     [](const Publisher<int>& p) { return p.scan(100, [](int sum, int v) { return sum + v; }); },
                     {1, 2, 3},
                     {101, 103, 106},
                     false},
        OperatorCase{"RemoveDuplicatesDropsOnlyAdjacentRepeats", [](const Publisher<int>& p) { return p.removeDuplicates(); },
                     {1, 1, 2, 2, 2, 1, 3, 3}, {1, 2, 1, 3}, false},
        OperatorCase{"FirstWhereDeliversOneValueThenCompletes",
                     [](const Publisher<int>& p) { return p.firstWhere([](int v) { return v > 2; }); },
                     {1, 2, 3, 4, 5},
                     {3},
                     true},
        OperatorCase{"FirstWhereWithoutMatch", [](const Publisher<int>& p) { return p.firstWhere([](int v) { return v > 9; }); },
                     {1, 2}, {}, false}),
    [](const auto& info) { return info.param.name; });

TEST(Operators, MapChangesTheValueType) {
    Published<int> count(3);
    // The count becomes the length of a string, so 3 gives three stars and the later 1 gives one.
    Recording<std::string> out(count.publisher().map([](int v) { return std::string(static_cast<std::size_t>(v), '*'); }));
    count.send(1);
    EXPECT_EQ(out.values, (std::vector<std::string>{"***", "*"}));
}

TEST(Operators, RemoveDuplicatesWithAPredicate) {
    PassthroughSubject<std::string> input;
    auto sameIgnoringCase = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            // The cast is required: std::tolower is undefined for a negative char value other than
            // EOF.
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
                return false;
            }
        }
        return true;
    };
    Recording<std::string> out(input.publisher().removeDuplicates(sameIgnoringCase));
    // CAT and Cat are dropped as repeats of cat. The final cat passes, because dog precedes it and
    // only neighbours are compared.
    for (const char* s : {"cat", "CAT", "Cat", "dog", "cat"}) {
        input.send(s);
    }
    EXPECT_EQ(out.values, (std::vector<std::string>{"cat", "dog", "cat"}));
}

TEST(Operators, ScanPairsWithPrevious) {
    using Pair = std::pair<std::optional<int>, std::optional<int>>;
    Published<int> newest(1);
    // Each step moves the newer half of the pair into the older place. From an empty pair, 1 gives
    // (none, 1), 2 gives (1, 2) and 3 gives (2, 3).
    Recording<Pair> out(newest.publisher().scan(Pair{}, [](const Pair& last, int v) { return Pair{last.second, v}; }));
    newest.send(2);
    newest.send(3);
    EXPECT_EQ(out.values, (std::vector<Pair>{{std::nullopt, 1}, {1, 2}, {2, 3}}));
}

TEST(Operators, FirstWhereCancelsItsUpstreamAfterTheMatch) {
    Published<int> value(5);
    Recording<int> out(value.publisher().firstWhere([](int v) { return v > 3; }));
    // The current value matched inside sink(), before the upstream subscription was handed back.
    EXPECT_EQ(out.values, (std::vector<int>{5}));
    EXPECT_EQ(out.completions, 1);
    // The operator decided to cancel while it had no upstream handle yet, so the cancel has to
    // take effect as soon as the handle arrives. A count of 1 here would mean the subscription
    // leaked.
    EXPECT_EQ(value.subscriberCount(), 0u);
    value.send(6);
    EXPECT_EQ(out.values, (std::vector<int>{5}));
}

// A value with its time, counted from the start of the test and not from the previous entry.
struct TimedValue {
    std::chrono::milliseconds at;
    int value;
    bool operator==(const TimedValue&) const = default;
};

// GoogleTest finds this function through the argument's namespace and uses it in failure messages,
// for example 5@300ms.
void PrintTo(const TimedValue& t, std::ostream* os) { *os << t.value << "@" << t.at.count() << "ms"; }

// The sends must be in ascending order of time, since the test moves the clock forward by the
// difference between neighbours.
struct DebounceCase {
    std::string name;
    std::vector<TimedValue> sends;
    std::vector<TimedValue> expected;
};

class Debounce : public ::testing::TestWithParam<DebounceCase> {};

TEST_P(Debounce, EmitsTheLatestValueAfterQuiet) {
    const DebounceCase& c = GetParam();
    VirtualTimeScheduler scheduler;
    const Clock::time_point start = scheduler.now();
    PassthroughSubject<int> input;
    std::vector<TimedValue> emitted;
    Cancellable subscription = input.publisher().debounce(200ms, scheduler).sink([&](const int& v) {
        emitted.push_back({std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now() - start), v});
    });
    for (const TimedValue& send : c.sends) {
        // Turns a time since the start into a step from now: after a send at 150 ms, one at 300 ms
        // advances the clock by 150. Advancing before sending lets a wait that ends at this very
        // moment emit first, which the row with a send at exactly 200 ms relies on.
        scheduler.advance(start + send.at - scheduler.now());
        input.send(send.value);
    }
    // Long enough for the last wait to run out, and for a surplus emission to show up.
    scheduler.advance(10s);
    EXPECT_EQ(emitted, c.expected);
}

// An emission is due 200 ms after the last value of a burst: the burst ending at 100 ms emits at
// 300. With sends at 0, 150 and 300 no gap reaches 200 ms, so only 3 comes out, at 500. Equal
// values are not merged, as the last row shows.
INSTANTIATE_TEST_SUITE_P(
    Table, Debounce,
    ::testing::Values(DebounceCase{"SingleValue", {{0ms, 1}}, {{200ms, 1}}},
                      DebounceCase{"BurstYieldsItsLastValueOnce",
                                   {{0ms, 1}, {10ms, 2}, {20ms, 3}, {50ms, 4}, {100ms, 5}},
                                   {{300ms, 5}}},
                      DebounceCase{"EachValueRestartsTheWait", {{0ms, 1}, {150ms, 2}, {300ms, 3}}, {{500ms, 3}}},
                      DebounceCase{"QuietGapsSeparateBursts", {{0ms, 1}, {200ms, 2}, {500ms, 3}}, {{200ms, 1}, {400ms, 2}, {700ms, 3}}},
                      DebounceCase{"RepeatedValuesStillDebounce", {{0ms, 7}, {250ms, 7}}, {{200ms, 7}, {450ms, 7}}}),
    [](const auto& info) { return info.param.name; });

TEST(Operators, DebounceDropsAWaitingValueOnCancel) {
    VirtualTimeScheduler scheduler;
    PassthroughSubject<int> input;
    std::vector<int> emitted;
    Cancellable subscription =
        input.publisher().debounce(200ms, scheduler).sink([&](const int& v) { emitted.push_back(v); });
    input.send(1);
    scheduler.advance(100ms);
    // Cancels halfway through the 200 ms wait; the further second would expose a timer that was
    // still active.
    subscription.cancel();
    scheduler.advance(1s);
    EXPECT_TRUE(emitted.empty());
    EXPECT_EQ(input.subscriberCount(), 0u);
}

TEST(Operators, DebounceDeliversAWaitingValueBeforeTheCompletion) {
    VirtualTimeScheduler scheduler;
    PassthroughSubject<int> input;
    // This overload takes shared ownership, but the scheduler is a local variable. The deleter
    // does nothing, so releasing the pointer leaves the scheduler to the test's scope.
    Recording<int> onScheduler(input.publisher().debounce(200ms, std::shared_ptr<Scheduler>(&scheduler, [](Scheduler*) {})));
    input.send(4);
    input.sendCompletion();
    EXPECT_TRUE(onScheduler.values.empty());  // both events wait for the scheduler
    // The clock is not advanced by 200 ms: the completion cuts the wait short, and the pending 4
    // is delivered ahead of it.
    scheduler.runPending();
    EXPECT_EQ(onScheduler.values, (std::vector<int>{4}));
    EXPECT_EQ(onScheduler.completions, 1);
}

TEST(Operators, ReceiveOnDeliversEveryEventThroughTheScheduler) {
    VirtualTimeScheduler scheduler;
    PassthroughSubject<int> input;
    Recording<int> out(input.publisher().receiveOn(scheduler));
    input.send(1);
    input.send(2);
    input.sendCompletion();
    EXPECT_TRUE(out.values.empty());
    // Two values and one completion make three pieces of work, so the completion goes through the
    // same queue and cannot overtake the values.
    EXPECT_EQ(scheduler.pendingCount(), 3u);
    scheduler.runPending();
    EXPECT_EQ(out.values, (std::vector<int>{1, 2}));
    EXPECT_EQ(out.completions, 1);
}

TEST(Operators, ReceiveOnDropsWhatIsStillQueuedWhenCancelled) {
    VirtualTimeScheduler scheduler;
    Published<int> input(1);
    std::vector<int> received;
    Cancellable subscription = input.publisher().receiveOn(scheduler).sink([&](const int& v) { received.push_back(v); });
    input.send(2);
    // Both the current value 1 and the sent 2 are queued by now. Their work may still run below,
    // but it must no longer reach the callback.
    subscription.cancel();
    scheduler.runPending();
    EXPECT_TRUE(received.empty());
}

TEST(Operators, ReceiveOnAnImmediateSchedulerDeliversInline) {
    ImmediateScheduler immediate;
    Published<int> input(1);
    Recording<int> out(input.publisher().receiveOn(immediate));
    // No call runs the scheduler afterwards, so 2 has to be delivered within this send.
    input.send(2);
    EXPECT_EQ(out.values, (std::vector<int>{1, 2}));
}

enum class Input { a, b };
// One step of a two-input scenario, used by both the combineLatest and the zip tables; zip gives
// negative values a meaning of their own.
struct CombineEvent {
    Input input;
    int value;
};

struct CombineCase {
    std::string name;
    std::vector<CombineEvent> events;
    std::vector<std::tuple<int, int>> expected;
};

class CombineLatest : public ::testing::TestWithParam<CombineCase> {};

TEST_P(CombineLatest, EmitsOnceBothHaveAValueThenOnEveryChange) {
    PassthroughSubject<int> a;
    PassthroughSubject<int> b;
    Recording<std::tuple<int, int>> out(combineLatest(a.publisher(), b.publisher()));
    for (const CombineEvent& e : GetParam().events) {
        (e.input == Input::a ? a : b).send(e.value);
    }
    EXPECT_EQ(out.values, GetParam().expected);
}

// In the last row, b = 10 alone emits nothing, a = 1 gives (1, 10), a = 2 gives (2, 10) and b = 11
// gives (2, 11). The repeated 11 emits (2, 11) again, since equal tuples are not filtered. Values
// of a replaced before b has one are lost, so the second row starts with 2.
INSTANTIATE_TEST_SUITE_P(
    Table, CombineLatest,
    ::testing::Values(CombineCase{"OnlyOneInputNeverEmits", {{Input::a, 1}, {Input::a, 2}}, {}},
                      CombineCase{"FirstTupleUsesTheLatestOfEach",
                                  {{Input::a, 1}, {Input::a, 2}, {Input::b, 10}},
                                  {{2, 10}}},
                      CombineCase{"EveryLaterValueOfEitherEmits",
                                  {{Input::b, 10}, {Input::a, 1}, {Input::a, 2}, {Input::b, 11}, {Input::b, 11}},
                                  {{1, 10}, {2, 10}, {2, 11}, {2, 11}}}),
    [](const auto& info) { return info.param.name; });

TEST(Operators, CombineLatestOfPublishedValuesStartsAtOnce) {
    Published<int> a(1);
    Published<std::string> b("x");
    Published<bool> c(false);
    // No tuple can form until the third input has delivered its current value, so subscribing
    // yields one row and not three.
    Recording<std::tuple<int, std::string, bool>> out(combineLatest(a.publisher(), b.publisher(), c.publisher()));
    b.send("y");
    using Row = std::tuple<int, std::string, bool>;
    EXPECT_EQ(out.values, (std::vector<Row>{{1, "x", false}, {1, "y", false}}));
}

TEST(Operators, CombineLatestCompletesWhenAllInputsHave) {
    PassthroughSubject<int> a;
    PassthroughSubject<int> b;
    Recording<std::tuple<int, int>> out(combineLatest(a.publisher(), b.publisher()));
    a.send(1);
    b.send(2);
    a.sendCompletion();
    // Input a has ended, but its last value 1 stays in use and combines with the new 3.
    b.send(3);
    EXPECT_EQ(out.completions, 0);
    b.sendCompletion();
    EXPECT_EQ(out.completions, 1);
    EXPECT_EQ(out.values, (std::vector<std::tuple<int, int>>{{1, 2}, {1, 3}}));
}

TEST(Operators, CombineLatestCompletesWhenAnInputEndsWithoutAValue) {
    PassthroughSubject<int> a;
    PassthroughSubject<int> b;
    Recording<std::tuple<int, int>> out(combineLatest(a.publisher(), b.publisher()));
    a.send(1);
    // Input b ended with no value, so no tuple can ever form. The result completes at once
    // although a is still open.
    b.sendCompletion();
    EXPECT_EQ(out.completions, 1);
}

struct ZipCase {
    std::string name;
    std::vector<CombineEvent> events;  // a value of -1 completes that input
    std::vector<std::tuple<int, int>> expected;
    bool completes;
};

class Zip : public ::testing::TestWithParam<ZipCase> {};

TEST_P(Zip, PairsValuesInArrivalOrder) {
    PassthroughSubject<int> a;
    PassthroughSubject<int> b;
    Recording<std::tuple<int, int>> out(zip(a.publisher(), b.publisher()));
    for (const CombineEvent& e : GetParam().events) {
        PassthroughSubject<int>& input = e.input == Input::a ? a : b;
        // Any negative number ends the input here, so the tables can carry only values from 0 up.
        if (e.value < 0) {
            input.sendCompletion();
        } else {
            input.send(e.value);
        }
    }
    EXPECT_EQ(out.values, GetParam().expected);
    EXPECT_EQ(out.completions, GetParam().completes ? 1 : 0);
}

// The two completion rows differ in what a has left. With 1 and 2 buffered, b's 10 takes the 1 and
// the 2 can still be paired, so zip stays open. With only 1 buffered, the same 10 empties the
// completed input, no further pair is possible and zip completes.
INSTANTIATE_TEST_SUITE_P(
    Table, Zip,
    ::testing::Values(ZipCase{"WaitsForBoth", {{Input::a, 1}, {Input::a, 2}}, {}, false},
                      ZipCase{"FifoBuffers",
                              {{Input::a, 1}, {Input::a, 2}, {Input::a, 3}, {Input::b, 10}, {Input::b, 20}},
                              {{1, 10}, {2, 20}},
                              false},
                      ZipCase{"AlternatingInputs",
                              {{Input::b, 10}, {Input::a, 1}, {Input::b, 20}, {Input::a, 2}},
                              {{1, 10}, {2, 20}},
                              false},
                      ZipCase{"CompletedInputWithBufferedValuesStillPairs",
                              {{Input::a, 1}, {Input::a, 2}, {Input::a, -1}, {Input::b, 10}},
                              {{1, 10}},
                              false},
                      ZipCase{"CompletesWhenACompletedInputRunsDry",
                              {{Input::a, 1}, {Input::a, -1}, {Input::b, 10}},
                              {{1, 10}},
                              true},
                      ZipCase{"CompletesAtOnceWhenAnEmptyInputCompletes", {{Input::b, 10}, {Input::a, -1}}, {}, true}),
    [](const auto& info) { return info.param.name; });

// The listing pipeline's pairing: each new list with the list published before it; the
// published value's current value pairs with the first list.
TEST(Operators, ZipWithAPublishedValuePairsEachNewValueWithThePreviousOne) {
    PassthroughSubject<int> lists;
    Published<std::optional<int>> published(std::nullopt);
    std::vector<std::pair<int, std::optional<int>>> pairs;
    Cancellable pairing = zip(lists.publisher(), published.publisher()).sink([&](const auto& t) {
        pairs.emplace_back(std::get<0>(t), std::get<1>(t));
    });
    // List 1 takes the current value, which is empty. The published 1 and 2 then queue up, so list
    // 2 takes 1 and list 3 takes 2. The published 3 stays buffered for a fourth list, which keeps
    // the published side one step behind.
    lists.send(1);
    published.send(1);
    published.send(2);  // published before its list was made: the pair waits for the list
    lists.send(2);
    lists.send(3);
    published.send(3);
    EXPECT_EQ(pairs, (std::vector<std::pair<int, std::optional<int>>>{{1, std::nullopt}, {2, 1}, {3, 2}}));
}

TEST(Operators, ZipFedFromTwoThreadsKeepsBothOrders) {
    constexpr int count = 2000;
    PassthroughSubject<int> a;
    PassthroughSubject<int> b;
    // Written from both sender threads without a lock, which relies on zip delivering one tuple at
    // a time. It is read only after both threads have been joined.
    std::vector<std::tuple<int, int>> pairs;
    Cancellable subscription =
        zip(a.publisher(), b.publisher()).sink([&](const std::tuple<int, int>& t) { pairs.push_back(t); });
    std::thread first([&] {
        for (int i = 0; i < count; ++i) {
            a.send(i);
        }
    });
    std::thread second([&] {
        for (int i = 0; i < count; ++i) {
            b.send(i);
        }
    });
    first.join();
    second.join();
    ASSERT_EQ(pairs.size(), static_cast<std::size_t>(count));
    // However the threads interleave, the i-th value of a meets the i-th value of b, because each
    // side is buffered in its own order.
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(pairs[static_cast<std::size_t>(i)], std::make_tuple(i, i));
    }
}

TEST(Operators, CombineLatestFedFromTwoThreadsEndsWithBothLatestValues) {
    constexpr int count = 2000;
    Published<int> a(0);
    Published<int> b(0);
    std::atomic<int> inFlight{0};
    std::atomic<bool> overlapped{false};
    // Only the last tuple is kept, because the tuples in between depend on how the threads
    // interleave. The plain variable relies on deliveries not overlapping, which inFlight checks.
    std::tuple<int, int> last;
    Cancellable subscription = combineLatest(a.publisher(), b.publisher()).sink([&](const std::tuple<int, int>& t) {
        if (inFlight.fetch_add(1) != 0) {
            overlapped = true;
        }
        last = t;
        inFlight.fetch_sub(1);
    });
    std::thread first([&] {
        for (int i = 1; i <= count; ++i) {
            a.send(i);
        }
    });
    std::thread second([&] {
        for (int i = 1; i <= count; ++i) {
            // Negative values make a mix-up of the two inputs visible in the final tuple.
            b.send(-i);
        }
    });
    first.join();
    second.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(last, std::make_tuple(count, -count));
}

// An upstream that counts its subscriptions and their cancellations.
struct CountedSource {
    PassthroughSubject<int> subject;
    int subscriptions = 0;
    int cancellations = 0;

    // Wraps the subject so that the count rises when somebody subscribes, not when the publisher
    // is made. The returned publisher captures this, so the source must outlive its subscriptions.
    Publisher<int> publisher() {
        Publisher<int> inner = subject.publisher().handleEvents([this] { ++cancellations; });
        return Publisher<int>([this, inner](Observer<int> down) {
            ++subscriptions;
            return inner.subscribe(std::move(down));
        });
    }
};

TEST(Operators, ShareSubscribesUpstreamOnceForAllSubscribers) {
    CountedSource source;
    int mapped = 0;
    Publisher<int> shared = source.publisher()
                                .map([&mapped](int v) {
                                    ++mapped;
                                    return v * 2;
                                })
                                .share();
    // Building the chain, share included, subscribes to nothing; the first subscriber opens the
    // connection.
    EXPECT_EQ(source.subscriptions, 0);
    Recording<int> first(shared);
    EXPECT_EQ(source.subscriptions, 1);
    Recording<int> second(shared);
    EXPECT_EQ(source.subscriptions, 1);
    source.subject.send(1);
    source.subject.send(2);
    EXPECT_EQ(mapped, 2);  // the work upstream of share runs once per value
    EXPECT_EQ(first.values, (std::vector<int>{2, 4}));
    EXPECT_EQ(second.values, (std::vector<int>{2, 4}));

    // One subscriber remains, so upstream stays connected. Only when the second one leaves does
    // the cancellation count go to 1.
    first.subscription.cancel();
    EXPECT_EQ(source.cancellations, 0);
    source.subject.send(3);
    EXPECT_EQ(second.values, (std::vector<int>{2, 4, 6}));
    second.subscription.cancel();
    EXPECT_EQ(source.cancellations, 1);

    Recording<int> third(shared);  // a new subscriber after the last one left reconnects
    EXPECT_EQ(source.subscriptions, 2);
    // The new connection runs through the same map, so 4 arrives as 8. Nothing from the first
    // connection is repeated.
    source.subject.send(4);
    EXPECT_EQ(third.values, (std::vector<int>{8}));
}

TEST(Operators, ShareDoesNotReplay) {
    Published<int> value(1);
    Publisher<int> shared = value.publisher().share();
    // This subscription opens the connection and gets the current value 1 during it. The second
    // joins a connection that has already delivered 1, so it sees only 2.
    Recording<int> first(shared);
    Recording<int> second(shared);
    value.send(2);
    EXPECT_EQ(first.values, (std::vector<int>{1, 2}));
    EXPECT_EQ(second.values, (std::vector<int>{2}));
}

TEST(Operators, ShareKeepsWorkingWhenOnlyTheSubscriptionsAreKept) {
    PassthroughSubject<int> input;
    // Optionals let the recordings be built inside the inner scope and outlive it. emplace
    // constructs them in place, which the captured this requires.
    std::optional<Recording<int>> a;
    std::optional<Recording<int>> b;
    {
        Publisher<int> shared = input.publisher().share();
        a.emplace(shared);
        b.emplace(shared);
    }
    // The publisher returned by share is gone, so what keeps the shared state alive now is the two
    // subscription handles.
    input.send(5);
    input.sendCompletion();
    EXPECT_EQ(a->values, (std::vector<int>{5}));
    EXPECT_EQ(b->values, (std::vector<int>{5}));
    EXPECT_EQ(a->completions, 1);
    EXPECT_EQ(b->completions, 1);
}

// Offers the three kinds of destination that assign is tested with: a plain field, a setter and a
// Published member. The setter keeps its whole history, so calls can be counted and not just the
// last value seen.
struct Target {
    int number = 0;
    std::vector<int> setterCalls;
    Published<int> published{0};
    void setNumber(const int& v) { setterCalls.push_back(v); }
};

TEST(Operators, AssignWritesIntoALiveTargetOnly) {
    Published<int> source(1);
    auto target = std::make_shared<Target>();
    Cancellable toField = source.publisher().assign(std::weak_ptr<Target>(target), &Target::number);
    Cancellable toSetter = source.publisher().assign(target, &Target::setNumber);
    Cancellable toPublished = source.publisher().assign(target, &Target::published);
    source.send(2);
    EXPECT_EQ(target->number, 2);
    // The setter saw 1 as well, so assign passes on the current value when it subscribes.
    EXPECT_EQ(target->setterCalls, (std::vector<int>{1, 2}));
    EXPECT_EQ(target->published.value(), 2);

    std::weak_ptr<Target> weak = target;
    // Drops the only strong reference while the three subscriptions are still active.
    target.reset();
    EXPECT_TRUE(weak.expired());  // assign does not keep its target alive
    source.send(3);               // and does nothing once it has gone
}

TEST(Operators, HandleEventsReportsACancelBeforeCompletionOnly) {
    PassthroughSubject<int> input;
    int cancels = 0;
    std::vector<int> seen;
    int completions = 0;
    Publisher<int> observed = input.publisher().handleEvents([&](const int& v) { seen.push_back(v); },
                                                             [&] { ++completions; }, [&] { ++cancels; });
    // An empty sink is enough, because the handlers under test sit upstream of it. They run once
    // per subscription, so a single send of 1 is seen twice.
    Cancellable cancelled = observed.sink({});
    Cancellable completed = observed.sink({});
    input.send(1);
    cancelled.cancel();
    cancelled.cancel();
    EXPECT_EQ(cancels, 1);
    input.sendCompletion();
    // This subscription has already completed, so cancelling it is not reported. Completions is 1
    // because the other one was cancelled before the input ended.
    completed.cancel();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(seen, (std::vector<int>{1, 1}));
}

TEST(Operators, JustAndEmpty) {
    Recording<int> just(Publisher<int>::just(7));
    Recording<int> empty(Publisher<int>::empty());
    // This one delivers neither a value nor a completion, so its count stays 0 while the other two
    // finish during construction.
    Recording<int> never(Publisher<int>::never());
    EXPECT_EQ(just.values, (std::vector<int>{7}));
    EXPECT_EQ(just.completions, 1);
    EXPECT_TRUE(empty.values.empty());
    EXPECT_EQ(empty.completions, 1);
    EXPECT_EQ(never.completions, 0);
}

TEST(Operators, SinkReleasesItsCallbacksWhenCancelledOrCompleted) {
    PassthroughSubject<int> input;
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    Cancellable cancelled = input.sink([captured](const int&) {});
    PassthroughSubject<int> other;
    Cancellable completed = other.sink([keep = captured](const int&) {});
    // Leaves the two callbacks as the only owners of the integer, so the weak pointer shows when
    // each lets go of its copy.
    captured.reset();
    EXPECT_FALSE(watch.expired());
    cancelled.cancel();
    EXPECT_FALSE(watch.expired());
    // The handle named completed still exists at this point, so it is the completion itself that
    // has to release the second callback.
    other.sendCompletion();
    EXPECT_TRUE(watch.expired());
}

TEST(Operators, CancelFromInsideADeliveryThroughAChain) {
    Published<int> input(0);
    std::vector<int> received;
    Cancellable subscription;
    subscription = input.publisher()
                       .map([](int v) { return v + 1; })
                       .removeDuplicates()
                       .sink([&](const int& v) {
                           received.push_back(v);
                           if (v == 2) {
                               // Input 1 is mapped to 2 and triggers this cancel from the far end
                               // of the chain. It must travel back through removeDuplicates and
                               // map to the subject, whose subscriber count drops to 0, so 2 and 3
                               // find nobody.
                               subscription.cancel();
                           }
                       });
    for (int v : {1, 2, 3}) {
        input.send(v);
    }
    EXPECT_EQ(received, (std::vector<int>{1, 2}));
    EXPECT_EQ(input.subscriberCount(), 0u);
}

// The search field's pipeline: trimmed text, adjacent repeats dropped before a 300 ms
// debounce, searched once per debounced text by two shared subscribers.
TEST(Operators, SearchTextPipeline) {
    VirtualTimeScheduler main;
    Published<std::string> searchText("");
    std::vector<std::string> searches;
    auto trim = [](const std::string& s) {
        // Text without a visible character has no first position and becomes an empty string.
        // Otherwise the length is last - first + 1: for a cat with one blank on each side, 3 - 1 +
        // 1 = 3.
        const auto first = s.find_first_not_of(" \t\n");
        return first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(" \t\n") - first + 1);
    };
    // The order of the steps matters. Trimming first makes texts that differ only in blanks equal,
    // and dropping repeats before the debounce keeps them from restarting the wait. The search map
    // sits above share, so two subscribers cause one search.
    Publisher<std::string> results = searchText.publisher()
                                         .map(trim)
                                         .removeDuplicates()
                                         .debounce(300ms, main)
                                         .map([&searches](const std::string& text) {
                                             searches.push_back(text);
                                             return text;
                                         })
                                         .share();
    Recording<std::string> grid(results);
    // Joins after the connection was opened, yet still gets the initial empty text, because the
    // debounce holds that back until 300 ms.
    Recording<std::string> status(results);
    main.advance(300ms);  // the initial empty text
    searchText.send("cat");
    main.advance(100ms);
    searchText.send("cat ");  // trims to a repeat: dropped, the wait is not restarted
    // The text cat was sent at 300 ms and is due at 600, which is now. Had the blank at 400 ms
    // restarted the wait, it would be due only at 700.
    main.advance(200ms);
    searchText.send("cat  ");
    main.advance(1s);
    // Sent at 1600 ms and due at 1900, but replaced at 1700, so it is never searched. It did pass
    // the repeat filter, which is why the following cat counts as new and is searched at 2000.
    searchText.send("catb");
    main.advance(100ms);
    searchText.send("cat");  // back within 300 ms: searched again
    main.advance(1s);
    EXPECT_EQ(searches, (std::vector<std::string>{"", "cat", "cat"}));
    EXPECT_EQ(grid.values, searches);
    EXPECT_EQ(status.values, searches);
}

}  // namespace
}  // namespace glimmora::reactive
