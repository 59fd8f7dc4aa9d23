/*
 * Tests how subjects deliver values: the current value first, then the sends, in stored order and
 * on the sending thread. Most cases subscribe a lambda that appends to a local vector, send some
 * values and compare the vector with the expected sequence. Later cases call back into the subject
 * from inside a delivery, or use promises and several threads to overlap sends, deliveries and
 * cancels. Handles are kept in named variables, because dropping one ends its subscription.
 */
#include "platform/reactive/CurrentValueSubject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/reactive/PassthroughSubject.h"

namespace glimmora::reactive {
namespace {

// One row of the ordering table. The expected list starts with the initial value and must not be
// empty, because the test compares its last element with the stored value.
struct SendCase {
    std::string name;
    int initial;
    std::vector<int> sends;
    std::vector<int> expected;
};

class PublishedOrdering : public ::testing::TestWithParam<SendCase> {};

TEST_P(PublishedOrdering, DeliversCurrentValueThenEverySend) {
    const SendCase& c = GetParam();
    Published<int> subject(c.initial);
    std::vector<int> received;
    Cancellable subscription = subject.sink([&](const int& v) { received.push_back(v); });
    for (int v : c.sends) {
        subject.send(v);
    }
    EXPECT_EQ(received, c.expected);
    EXPECT_EQ(subject.value(), c.expected.back());
}

// RepeatOfCurrent expects 5 three times, once on subscribing and once for each send: a subject
// does not drop repeats.
INSTANTIATE_TEST_SUITE_P(Sequences, PublishedOrdering,
                         ::testing::Values(SendCase{"NoSends", 7, {}, {7}},
                                           SendCase{"Changes", 0, {1, 2, 3}, {0, 1, 2, 3}},
                                           SendCase{"RepeatOfCurrent", 5, {5, 5}, {5, 5, 5}},
                                           SendCase{"RepeatsAndChanges", 1, {2, 2, 1, 1, 2}, {1, 2, 2, 1, 1, 2}}),
                         [](const auto& info) { return info.param.name; });

TEST(Published, EachSubscriberStartsFromTheValueAtItsSubscription) {
    Published<std::string> subject("a");
    std::vector<std::string> first;
    std::vector<std::string> second;
    Cancellable one = subject.sink([&](const std::string& v) { first.push_back(v); });
    subject.send("b");
    Cancellable two = subject.sink([&](const std::string& v) { second.push_back(v); });
    subject.send("c");
    EXPECT_EQ(first, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(second, (std::vector<std::string>{"b", "c"}));
}

TEST(Published, DeliversOnTheSendingThreadBeforeSendReturns) {
    Published<int> subject(0);
    std::thread::id deliveredOn;
    int seen = 0;
    Cancellable subscription = subject.sink([&](const int& v) {
        deliveredOn = std::this_thread::get_id();
        seen = v;
    });
    // The checks run on the sender thread right after send, so seen needs no synchronisation: the
    // delivery happened on the same thread.
    std::thread sender([&] {
        subject.send(4);
        EXPECT_EQ(seen, 4);
        EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    });
    sender.join();
}

TEST(Published, CancelAndDestructionStopDeliveries) {
    Published<int> subject(0);
    std::vector<int> cancelled;
    std::vector<int> dropped;
    std::vector<int> kept;
    Cancellable a = subject.sink([&](const int& v) { cancelled.push_back(v); });
    // Held in an optional so that reset can destroy the handle in the middle of the test;
    // destruction has to act like the cancel of a.
    std::optional<Cancellable> b = subject.sink([&](const int& v) { dropped.push_back(v); });
    Cancellable c = subject.sink([&](const int& v) { kept.push_back(v); });
    EXPECT_EQ(subject.subscriberCount(), 3u);
    subject.send(1);
    a.cancel();
    a.cancel();  // idempotent
    b.reset();
    subject.send(2);
    EXPECT_EQ(cancelled, (std::vector<int>{0, 1}));
    EXPECT_EQ(dropped, (std::vector<int>{0, 1}));
    EXPECT_EQ(kept, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(subject.subscriberCount(), 1u);
}

TEST(Published, CancelFromInsideItsOwnDelivery) {
    Published<int> subject(0);
    std::vector<int> self;
    std::vector<int> other;
    // Declared before the sink call so that the lambda can refer to it. The current value 0
    // arrives while the handle is still empty, so the cancel waits for the value 2.
    Cancellable selfSubscription;
    selfSubscription = subject.sink([&](const int& v) {
        self.push_back(v);
        if (v == 2) {
            selfSubscription.cancel();
        }
    });
    Cancellable otherSubscription = subject.sink([&](const int& v) { other.push_back(v); });
    for (int v : {1, 2, 3, 4}) {
        subject.send(v);
    }
    EXPECT_EQ(self, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(other, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Published, SendFromInsideADeliveryReachesEveryoneInOrderWithoutDeadlock) {
    Published<int> subject(0);
    std::vector<std::pair<char, int>> log;
    // send(1) queues 1 for both and starts with a. The nested send(2) stores 2 and queues it for
    // both, but a is still busy, so only b is drained, giving b1 and b2. Then A is logged with the
    // stored 2, and a receives its own 2 once its callback has returned.
    Cancellable a = subject.sink([&](const int& v) {
        log.emplace_back('a', v);
        if (v == 1) {
            subject.send(2);  // re-entrant
            log.emplace_back('A', subject.value());
        }
    });
    Cancellable b = subject.sink([&](const int& v) { log.emplace_back('b', v); });
    subject.send(1);
    // a's own re-entrant value waits for a's delivery to end; b sees both values in order.
    const std::vector<std::pair<char, int>> expected{{'a', 0}, {'b', 0}, {'a', 1}, {'b', 1},
                                                     {'b', 2}, {'A', 2}, {'a', 2}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(subject.value(), 2);
}

TEST(Published, SubscribeFromInsideADeliveryGetsTheCurrentValueAtOnce) {
    Published<int> subject(0);
    std::vector<int> inner;
    Cancellable innerSubscription;
    Cancellable outer = subject.sink([&](const int& v) {
        if (v == 1) {
            // By now 1 is stored, and the running send works on a list taken before this
            // subscriber joined. The inner sink therefore gets 1 exactly once, as its current
            // value and not from the send.
            innerSubscription = subject.sink([&](const int& w) { inner.push_back(w); });
            EXPECT_EQ(inner, (std::vector<int>{1}));
        }
    });
    subject.send(1);
    subject.send(2);
    EXPECT_EQ(inner, (std::vector<int>{1, 2}));
}

TEST(Published, SubjectDestroyedFromInsideADelivery) {
    auto subject = std::make_unique<Published<int>>(0);
    std::vector<int> received;
    Cancellable subscription = subject->sink([&](const int& v) {
        received.push_back(v);
        if (v == 1) {
            // Destroys the subject while its own send is on the stack, so the rest of that send
            // must not depend on it. The guard on 1 matters, because 0 arrives inside sink, before
            // the subscription is complete.
            subject.reset();
        }
    });
    subject->send(1);
    EXPECT_EQ(subject, nullptr);
    EXPECT_EQ(received, (std::vector<int>{0, 1}));
    subscription.cancel();
}

TEST(Published, CompletionEndsSubscriptionsAndIgnoresLaterSends) {
    Published<int> subject(1);
    std::vector<int> received;
    int completions = 0;
    Cancellable early = subject.sink([&](const int& v) { received.push_back(v); }, [&] { ++completions; });
    subject.sendCompletion();
    subject.sendCompletion();
    subject.send(2);
    std::vector<int> late;
    // A subscriber that arrives after completion gets the completion without the stored value. The
    // count of 2 is one for each subscriber; the repeated sendCompletion adds nothing.
    Cancellable after = subject.sink([&](const int& v) { late.push_back(v); }, [&] { ++completions; });
    EXPECT_EQ(received, (std::vector<int>{1}));
    EXPECT_TRUE(late.empty());
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(subject.value(), 1);
}

TEST(PassthroughSubject, DeliversOnlyValuesSentAfterSubscription) {
    PassthroughSubject<std::monostate> signal;
    // Nobody is subscribed yet and nothing is stored, so this signal is lost and the count later
    // starts at 0.
    signal.send({});
    int requests = 0;
    Cancellable subscription = signal.sink([&](const std::monostate&) { ++requests; });
    EXPECT_EQ(requests, 0);
    signal.send({});
    signal.send({});
    EXPECT_EQ(requests, 2);
}

// A delivery in progress on one thread does not hold up cancel() on another, and no new
// delivery starts once cancel() has returned.
TEST(Published, CancelOnAnotherThreadDuringADelivery) {
    Published<int> subject(0);
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> received;
    // The delivery of 1 blocks until release is set, which the main thread does only after cancel
    // has returned. A cancel that waited for running deliveries would hang the test here.
    Cancellable subscription = subject.sink([&](const int& v) {
        received.push_back(v);
        if (v == 1) {
            entered.set_value();
            released.wait();
        }
    });
    std::thread sender([&] { subject.send(1); });
    entered.get_future().wait();
    subscription.cancel();  // returns while the delivery of 1 is still running
    release.set_value();
    sender.join();
    subject.send(2);
    EXPECT_EQ(received, (std::vector<int>{0, 1}));
}

TEST(Published, ConcurrentSendsAreDeliveredOneAtATimeInStoredOrder) {
    constexpr int threads = 4;
    constexpr int perThread = 500;
    // Sent values are t * 500 + i, all different, and the initial -1 lies outside that range.
    Published<int> subject(-1);
    std::atomic<int> inFlight{0};
    std::atomic<bool> overlapped{false};
    std::vector<int> received;  // only touched inside deliveries, which never overlap
    Cancellable subscription = subject.sink([&](const int& v) {
        // fetch_add returns the count before the increment, so anything but 0 means another
        // delivery was still running.
        if (inFlight.fetch_add(1) != 0) {
            overlapped = true;
        }
        received.push_back(v);
        inFlight.fetch_sub(1);
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
        senders.emplace_back([&subject, t] {
            for (int i = 0; i < perThread; ++i) {
                subject.send(t * perThread + i);
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    EXPECT_FALSE(overlapped);
    // 4 * 500 sends plus the initial value make 2001. Joining the senders is enough to wait for
    // all of them: a value left to another thread's drain is delivered before that thread's send
    // returns.
    ASSERT_EQ(received.size(), static_cast<std::size_t>(threads * perThread + 1));
    EXPECT_EQ(received.back(), subject.value());
    // Each thread's values arrive in the order that thread sent them.
    std::vector<int> lastOfThread(threads, -1);
    // Dividing by 500 recovers the sender: 1203 is value 203 of thread 2. Index 0 is skipped
    // because -1 / 500 is 0 in C++, which would charge the initial value to thread 0 and fail the
    // strict comparison.
    for (std::size_t i = 1; i < received.size(); ++i) {
        const int t = received[i] / perThread;
        EXPECT_GT(received[i], lastOfThread[t]);
        lastOfThread[t] = received[i];
    }
}

TEST(Published, SubscribingAndCancellingWhileAnotherThreadSends) {
    Published<int> subject(0);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (int i = 1; !stop; ++i) {
            subject.send(i);
        }
    });
    std::atomic<bool> ordered{true};
    for (int round = 0; round < 200; ++round) {
        // Shared with the callback because a delivery already running on the sender thread may
        // outlast cancel, and with it this round. Starting at -1 lets the first possible value, 0,
        // pass the strictly-greater test.
        auto last = std::make_shared<std::atomic<int>>(-1);
        Cancellable subscription = subject.sink([last, &ordered](const int& v) {
            if (v <= last->load()) {
                ordered = false;
            }
            last->store(v);
        });
        EXPECT_GE(last->load(), 0);  // the current value arrived inside sink()
        subscription.cancel();
    }
    stop = true;
    sender.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(subject.subscriberCount(), 0u);
}

}  // namespace
}  // namespace glimmora::reactive
