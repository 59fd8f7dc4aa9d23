/*
 * Checks how sharing services are looked up for a screenshot: computed by a provider away from the
 * main thread, delivered on the main thread, and remembered per screenshot. The counting provider
 * numbers its answers, so a test can tell from a list which call produced it and whether the cache
 * answered instead. Each test owns a manual main loop, and results that are not cached arrive only
 * while the test runs that loop. Completions write into a Delivery or a local list, which has to
 * outlive the lookup.
 */
#include "library/ShareServiceDataSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"

namespace glimmora {
namespace {

using namespace std::chrono_literals;
using sharing::SharingService;
using sharing::SharingServices;

// Derives every field from the id, so comparing ids is enough to tell lists apart.
SharingService service(std::string id) {
    SharingService s;
    s.id = id;
    s.title = "Title of " + id;
    s.iconName = id + "-icon";
    return s;
}

// Answers every lookup with a list named after the call's number, and records what it was
// asked and on which thread.
class CountingProvider final : public sharing::SharingServicesProvider {
public:
    explicit CountingProvider(bool empty = false) : empty_(empty) {}

    // Runs on a background thread while the test may be reading the records, hence the lock here
    // and in the accessors.
    SharingServices sharingServicesForItems(const std::vector<std::filesystem::path>& items) override {
        std::lock_guard lock(mutex_);
        items_.push_back(items);
        // Stays true once set, so a single call on the main thread is not hidden by later ones.
        onMainThread_ = onMainThread_ || dispatch::MainQueue::isMainThread();
        if (empty_) return {};
        // The call has already been recorded above, so numbering starts at 1: the first list is
        // "call1" and "email".
        return {service("call" + std::to_string(items_.size())), service("email")};
    }
    // Returns a copy, because a reference would be read after the lock is released.
    std::vector<std::vector<std::filesystem::path>> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }
    bool calledOnMainThread() const {
        std::lock_guard lock(mutex_);
        return onMainThread_;
    }

private:
    const bool empty_;
    mutable std::mutex mutex_;
    std::vector<std::vector<std::filesystem::path>> items_;
    bool onMainThread_ = false;
};

// The time matters to the tests as part of a screenshot's identity: the same path at 100 and at
// 200 seconds gives two different screenshots.
NewScreenShot screenshot(const std::string& path, int modifiedSeconds = 100) {
    const FileTime t{std::chrono::seconds(modifiedSeconds)};
    return NewScreenShot(path, t, t, 10);
}

// What a completion received, and where.
struct Delivery {
    // Empty until something is delivered, which keeps "nothing yet" apart from an empty list of
    // services.
    std::optional<SharingServices> services;
    bool onMainThread = false;
    int calls = 0;
};

// The completion refers to the given delivery and does not copy it, so the delivery must live
// until the lookup has completed.
ShareServiceDataSource::Completion recordInto(Delivery& delivery) {
    return [&delivery](const SharingServices& services) {
        delivery.services = services;
        delivery.onMainThread = dispatch::MainQueue::isMainThread();
        ++delivery.calls;
    };
}

std::vector<std::string> ids(const SharingServices& services) {
    std::vector<std::string> out;
    for (const SharingService& s : services) out.push_back(s.id);
    return out;
}

TEST(ShareServiceDataSourceTest, ComputesOffTheMainThreadDeliversOnItThenAnswersFromTheCache) {
    dispatch::ManualMainLoop loop;
    auto provider = std::make_shared<CountingProvider>();
    ShareServiceDataSource source(provider);
    const NewScreenShot shot = screenshot("/home/u/Pictures/a b.png");

    Delivery first;
    source.sharingServices(shot, recordInto(first));
    // The result needs the main loop to reach its completion, and the loop has not run yet.
    EXPECT_EQ(first.calls, 0) << "an uncached list arrives later";
    // The thirty seconds are an upper limit for a slow machine, not an expected duration.
    ASSERT_TRUE(loop.runUntil([&] { return first.calls == 1; }, 30s));
    EXPECT_TRUE(first.onMainThread);
    EXPECT_EQ(ids(*first.services), (std::vector<std::string>{"call1", "email"}));
    EXPECT_FALSE(provider->calledOnMainThread());
    EXPECT_EQ(provider->items(), (std::vector<std::vector<std::filesystem::path>>{{"/home/u/Pictures/a b.png"}}));

    Delivery second;
    source.sharingServices(shot, recordInto(second));
    // Checked without running the loop, so the completion can only have been called from inside
    // sharingServices().
    EXPECT_EQ(second.calls, 1) << "a cached list is handed over before the call returns";
    EXPECT_EQ(*second.services, *first.services);
    EXPECT_EQ(provider->items().size(), 1u);
    // A cached answer leaves nothing queued on the main loop either.
    EXPECT_EQ(loop.drain(), 0u);
}

TEST(ShareServiceDataSourceTest, AChangedFileIsANewScreenshot) {
    dispatch::ManualMainLoop loop;
    auto provider = std::make_shared<CountingProvider>();
    ShareServiceDataSource source(provider);

    Delivery original;
    Delivery changed;
    Delivery other;
    source.sharingServices(screenshot("/p/a.png", 100), recordInto(original));
    ASSERT_TRUE(loop.runUntil([&] { return original.calls == 1; }, 30s));
    source.sharingServices(screenshot("/p/a.png", 200), recordInto(changed));
    source.sharingServices(screenshot("/p/b.png", 100), recordInto(other));
    // Neither lookup may be answered from the first one's list: one differs in its modification
    // date, the other in its path.
    EXPECT_EQ(changed.calls, 0);
    EXPECT_EQ(other.calls, 0);
    ASSERT_TRUE(loop.runUntil([&] { return changed.calls == 1 && other.calls == 1; }, 30s));
    EXPECT_EQ(provider->items().size(), 3u);
}

TEST(ShareServiceDataSourceTest, TwoLookupsInARowComputeTwiceAndTheLaterListStays) {
    dispatch::ManualMainLoop loop;
    auto provider = std::make_shared<CountingProvider>();
    ShareServiceDataSource source(provider);
    const NewScreenShot shot = screenshot("/p/a.png");

    std::vector<std::vector<std::string>> delivered;
    const auto record = [&](const SharingServices& services) { delivered.push_back(ids(services)); };
    source.sharingServices(shot, record);
    // The first result cannot have been delivered yet, because the loop has not run since. The
    // second lookup does not join the first but asks the provider again.
    source.sharingServices(shot, record);
    ASSERT_TRUE(loop.runUntil([&] { return delivered.size() == 2; }, 30s));
    EXPECT_EQ(provider->items().size(), 2u);
    // The provider's numbering makes the two lists differ, which the check below needs to tell
    // which one was kept.
    EXPECT_NE(delivered[0], delivered[1]);

    Delivery cached;
    source.sharingServices(shot, recordInto(cached));
    ASSERT_EQ(cached.calls, 1);
    // Each delivery replaces the cached list, so the one delivered last is what later lookups get.
    EXPECT_EQ(ids(*cached.services), delivered[1]);
}

TEST(ShareServiceDataSourceTest, AnEmptyListIsCachedLikeAnyOther) {
    dispatch::ManualMainLoop loop;
    auto provider = std::make_shared<CountingProvider>(/*empty=*/true);
    ShareServiceDataSource source(provider);
    const NewScreenShot shot = screenshot("/p/a.txt");

    Delivery first;
    source.sharingServices(shot, recordInto(first));
    ASSERT_TRUE(loop.runUntil([&] { return first.calls == 1; }, 30s));
    EXPECT_TRUE(first.services->empty());

    Delivery second;
    // The provider is not asked again, so having an entry is what counts, not whether the entry
    // holds any services.
    source.sharingServices(shot, recordInto(second));
    EXPECT_EQ(second.calls, 1);
    EXPECT_TRUE(second.services->empty());
    EXPECT_EQ(provider->items().size(), 1u);
}

TEST(ShareServiceDataSourceTest, ALookupPendingWhenTheDataSourceGoesStillCompletes) {
    dispatch::ManualMainLoop loop;
    auto provider = std::make_shared<CountingProvider>();
    // Declared outside the block below, because the completion writes to it after the data source
    // has been destroyed.
    Delivery delivery;
    {
        // Goes out of scope with its lookup still undelivered. The pending work must therefore not
        // depend on the data source being alive.
        ShareServiceDataSource source(provider);
        source.sharingServices(screenshot("/p/a.png"), recordInto(delivery));
    }
    ASSERT_TRUE(loop.runUntil([&] { return delivery.calls == 1; }, 30s));
    EXPECT_TRUE(delivery.onMainThread);
    EXPECT_EQ(ids(*delivery.services), (std::vector<std::string>{"call1", "email"}));
}

TEST(ShareServiceDataSourceTest, ALookupOffTheMainQueueStopsTheProcess) {
    // This style starts the test program afresh for the child process instead of going on from a
    // plain fork, which matters in a program where other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process. Its error output must contain the message below, so
    // dying for another reason does not pass.
    EXPECT_DEATH(
        {
            dispatch::ManualMainLoop loop;
            ShareServiceDataSource source(std::make_shared<CountingProvider>());
            std::thread background([&] { source.sharingServices(screenshot("/p/a.png"), [](const SharingServices&) {}); });
            background.join();
        },
        "must be on the main thread");
}

}  // namespace
}  // namespace glimmora
