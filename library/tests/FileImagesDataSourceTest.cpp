/*
 * Checks how FileImagesDataSource loads thumbnails: what a subscriber receives, when the generator
 * is asked, and what stays in the memory cache. A load runs on the main queue and first delivers
 * the cached image or nothing; the generator's answers come from another thread and reach the
 * subscriber once the main queue runs. A fake generator records the requests and answers when told
 * to, which lets the tests choose the order of answers, cancellations and evictions. Sizes are
 * requested in points while images are measured in pixels, so the screen scale matters throughout.
 */
#include "library/FileImagesDataSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/thumbnails/FakeThumbnailGenerator.h"

namespace glimmora {
namespace {

using namespace std::chrono_literals;
using thumbnails::FakeThumbnailGenerator;
using thumbnails::RepresentationType;
using thumbnails::RepresentationTypes;
using thumbnails::Thumbnail;
using thumbnails::ThumbnailError;
using DS = FileImagesDataSource;

// Gives both dates the same value, some fifty years after the clock's epoch. Another
// modifiedSecond moves them by whole seconds and so gives another cache key for the same path.
NewScreenShot shot(const std::string& path, int modifiedSecond = 0) {
    const FileTime t = FileTime{} + std::chrono::hours(24 * 365 * 50) + std::chrono::seconds(modifiedSecond);
    return NewScreenShot(path, t, t, 1000);
}

// The test thread plays the main queue and short-lived threads play the generator. Since loop runs
// only when told, a test can look at the state before a delivery arrives.
class FileImagesDataSourceTest : public ::testing::Test {
protected:
    // The death tests start threads, so the child runs the test program afresh rather than
    // continuing a forked copy.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // Subscribes and keeps every element the stream delivers.
    void subscribe(const NewScreenShot& s, DS::Size size) {
        subscription = dataSource.loadImage(s, size).sink([this](const DS::Element& e) { received.push_back(e); });
    }

    // Hands a representation to the data source from another thread, as the generator does,
    // then runs the main queue.
    void deliverFromGeneratorThread(std::size_t request, const std::optional<Thumbnail>& image, RepresentationType type,
                                    const std::optional<ThumbnailError>& error = std::nullopt) {
        // Joining before draining makes sure the answer is already queued when the main queue
        // runs.
        std::thread generatorThread([&] { generator->deliver(request, image, type, error); });
        generatorThread.join();
        loop.drain();
    }

    // Loads s at size and lets the generator answer with a full thumbnail of the given size.
    void cacheThumbnail(const NewScreenShot& s, DS::Size size, const Thumbnail& image) {
        subscribe(s, size);
        // The newest request, at requestCount() - 1, is the one subscribe makes when no fitting
        // image of s is cached.
        deliverFromGeneratorThread(generator->requestCount() - 1, image, RepresentationType::thumbnail);
        // Cancelling and clearing leave only the cache changed, so the test that follows counts
        // its own elements from zero.
        subscription.cancel();
        received.clear();
    }

    dispatch::ManualMainLoop loop;
    std::shared_ptr<FakeThumbnailGenerator> generator = std::make_shared<FakeThumbnailGenerator>();
    // Read through the function given to dataSource when an image is loaded, so a test can change
    // it after construction.
    double screenScale = 2.0;
    // Declared after generator, since members are initialized in order and this one takes a copy
    // of that pointer.
    DS dataSource{generator, [this] { return screenScale; }};
    std::vector<DS::Element> received;
    reactive::Cancellable subscription;
};

TEST_F(FileImagesDataSourceTest, FirstLoadGivesNothingThenQuickThenFullImagesOnTheMainQueue) {
    const NewScreenShot s = shot("/shots/a.png");
    subscribe(s, {300, 200});
    // The empty element comes during the subscription itself, before the generator has answered,
    // so a view can show a placeholder at once.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FALSE(received[0].has_value());

    ASSERT_EQ(generator->requestCount(), 1u);
    const thumbnails::ThumbnailRequest request = generator->request(0);
    EXPECT_EQ(request.path, "/shots/a.png");
    EXPECT_EQ(request.width, 300);
    EXPECT_EQ(request.height, 200);
    EXPECT_EQ(request.scale, 2.0);
    // With nothing cached, all kinds are requested, so that a quick picture can fill the time
    // until the full one is ready.
    EXPECT_EQ(request.types, RepresentationTypes::all());

    const Thumbnail quick = FakeThumbnailGenerator::image(60, 40, 2.0);
    const Thumbnail full = FakeThumbnailGenerator::image(600, 400, 2.0);
    // Both answers are queued by one thread, so their order, quick before full, has to survive the
    // passage to the main queue.
    std::thread generatorThread([&] {
        generator->deliver(0, quick, RepresentationType::lowQualityThumbnail);
        generator->deliver(0, full, RepresentationType::thumbnail);
    });
    generatorThread.join();
    // Nothing arrives until the main queue runs.
    EXPECT_EQ(received.size(), 1u);
    loop.drain();

    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1], DS::Element(DS::ImageLoadResult{quick, DS::LowQuality{}}));
    EXPECT_EQ(received[2], DS::Element(DS::ImageLoadResult{full, DS::HighQuality{}}));
    EXPECT_EQ(dataSource.cache().object(s.cacheKey()), full);
    // This is the size that was asked for, 300 by 200 points, not the 600 by 400 pixels of the
    // image.
    EXPECT_EQ(dataSource.cachedSize(s.cacheKey()), (DS::Size{300, 200}));
}

TEST_F(FileImagesDataSourceTest, QuickRepresentationsAreNotCached) {
    const NewScreenShot s = shot("/shots/a.png");
    subscribe(s, {300, 200});
    deliverFromGeneratorThread(0, FakeThumbnailGenerator::image(32, 32), RepresentationType::icon);
    deliverFromGeneratorThread(0, FakeThumbnailGenerator::image(60, 40), RepresentationType::lowQualityThumbnail);
    // The empty element and the two quick pictures: they are shown, but neither may end up in the
    // cache.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(dataSource.cache().count(), 0u);
    EXPECT_FALSE(dataSource.cachedSize(s.cacheKey()));

    subscription.cancel();
    received.clear();
    subscribe(s, {300, 200});
    EXPECT_FALSE(received.at(0).has_value());
    // A cached quick picture would have reduced this second request to the full thumbnail alone.
    EXPECT_EQ(generator->request(1).types, RepresentationTypes::all());
}

// Whether a second load asks the generator again depends on the cached image's own size
// (in points) against the size now requested; the cached result carries the size that was
// requested when the image was stored.
TEST_F(FileImagesDataSourceTest, RequestDecisionFollowsTheCachedImageSize) {
    struct Case {
        const char* name;
        int imageWidth;  // pixels, at the data source's scale of 2
        int imageHeight;
        DS::Size requested;
        std::optional<RepresentationTypes> expectedRequest;
    };
    const DS::Size stored{300, 200};
    // At scale 2 an image counts for half its pixels. 600 by 200 is 300 by 100 points and still
    // fills the width, so it is enough for 300 by 200. 100 by 80 is 50 by 40 and falls short both
    // ways, so a new request follows, as it does when 300 by 200 points meet a request for 600 by
    // 401.
    const std::vector<Case> cases = {
        {"fills both dimensions", 600, 400, {300, 200}, std::nullopt},
        {"larger than requested", 1200, 800, {300, 200}, std::nullopt},
        {"fills the width only", 600, 200, {300, 200}, std::nullopt},
        {"fills the height only", 200, 400, {300, 200}, std::nullopt},
        {"smaller in both (small source image)", 100, 80, {300, 200}, RepresentationType::thumbnail},
        {"requested larger in both", 600, 400, {600, 401}, RepresentationType::thumbnail},
        {"requested smaller", 600, 400, {100, 100}, std::nullopt},
    };
    int second = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own second and thus its own cache key, so no case finds the image of
        // the one before.
        const NewScreenShot s = shot("/shots/table.png", ++second);
        cacheThumbnail(s, stored, FakeThumbnailGenerator::image(c.imageWidth, c.imageHeight, 2.0));
        const std::size_t before = generator->requestCount();

        subscribe(s, c.requested);
        ASSERT_EQ(received.size(), 1u);
        const DS::ImageLoadResult* result = loadedImage(received[0]);
        ASSERT_NE(result, nullptr);
        // Carries the stored size even where another was requested now, so the receiver can tell
        // what the image was made for.
        EXPECT_EQ(result->type, DS::LoadType(DS::Cached{stored}));
        EXPECT_EQ(result->image.width(), c.imageWidth);
        EXPECT_EQ(result->image.height(), c.imageHeight);

        if (c.expectedRequest) {
            ASSERT_EQ(generator->requestCount(), before + 1);
            // Only the full thumbnail is requested, since the cached image already serves as the
            // quick one.
            EXPECT_EQ(generator->request(before).types, *c.expectedRequest);
            EXPECT_EQ(generator->request(before).width, c.requested.width);
            EXPECT_EQ(generator->request(before).height, c.requested.height);
        } else {
            EXPECT_EQ(generator->requestCount(), before);
        }
        subscription.cancel();
        received.clear();
    }
}

TEST_F(FileImagesDataSourceTest, ALargerThumbnailReplacesTheCachedOneAndItsSize) {
    const NewScreenShot s = shot("/shots/a.png");
    cacheThumbnail(s, {300, 200}, FakeThumbnailGenerator::image(600, 400, 2.0));
    subscribe(s, {600, 500});
    // The cached 300 by 200 points fall short of 600 by 500 in both dimensions, hence the second
    // request.
    ASSERT_EQ(generator->requestCount(), 2u);
    const Thumbnail bigger = FakeThumbnailGenerator::image(1200, 800, 2.0);
    deliverFromGeneratorThread(1, bigger, RepresentationType::thumbnail);
    // First the cached image, then the bigger one that replaces it.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1], DS::Element(DS::ImageLoadResult{bigger, DS::HighQuality{}}));
    EXPECT_EQ(dataSource.cache().object(s.cacheKey()), bigger);
    // The recorded size must change together with the image, or later results would name the old
    // request.
    EXPECT_EQ(dataSource.cachedSize(s.cacheKey()), (DS::Size{600, 500}));
}

TEST_F(FileImagesDataSourceTest, AnEvictedImageIsForgottenAndLoadedAfresh) {
    const NewScreenShot s = shot("/shots/a.png");
    cacheThumbnail(s, {300, 200}, FakeThumbnailGenerator::image(600, 400, 2.0));
    // Empties the cache without the data source being asked, as happens when memory runs short.
    dataSource.cache().evictAll();

    subscribe(s, {300, 200});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FALSE(received[0].has_value());
    // The size is recorded beside the cache, so it has to disappear with the image it describes.
    EXPECT_FALSE(dataSource.cachedSize(s.cacheKey()));
    ASSERT_EQ(generator->requestCount(), 2u);
    EXPECT_EQ(generator->request(1).types, RepresentationTypes::all());
}

TEST_F(FileImagesDataSourceTest, AChangedFileIsANewKey) {
    cacheThumbnail(shot("/shots/a.png", 1), {300, 200}, FakeThumbnailGenerator::image(600, 400, 2.0));
    subscribe(shot("/shots/a.png", 2), {300, 200});
    EXPECT_FALSE(received.at(0).has_value());
    ASSERT_EQ(generator->requestCount(), 2u);
    EXPECT_EQ(generator->request(1).types, RepresentationTypes::all());
}

// A failure arrives as an element of the stream. The generator's own error goes first; without
// one, a missing image or one with a side of zero or less becomes invalidSize.
TEST_F(FileImagesDataSourceTest, FailuresCarryTheGeneratorErrorOrInvalidSizeAndAreNotCached) {
    struct Case {
        const char* name;
        std::optional<Thumbnail> image;
        std::optional<ThumbnailError> error;
        DS::Error expected;
    };
    const std::vector<Case> cases = {
        {"generator error", std::nullopt, ThumbnailError{"not an image"}, ThumbnailError{"not an image"}},
        {"error wins over an empty image", Thumbnail{}, ThumbnailError{"truncated"}, ThumbnailError{"truncated"}},
        {"no image, no error", std::nullopt, std::nullopt, DS::FileImagesError::invalidSize},
        {"empty image", Thumbnail{}, std::nullopt, DS::FileImagesError::invalidSize},
        {"zero width", FakeThumbnailGenerator::image(0, 40), std::nullopt, DS::FileImagesError::invalidSize},
        {"negative height", FakeThumbnailGenerator::image(40, -1), std::nullopt, DS::FileImagesError::invalidSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file serves every case. That works because failures are not cached, so each
        // load makes a new request.
        const NewScreenShot s = shot("/shots/broken.png");
        subscribe(s, {300, 200});
        deliverFromGeneratorThread(generator->requestCount() - 1, c.image, RepresentationType::thumbnail, c.error);
        ASSERT_EQ(received.size(), 2u);
        const DS::Error* error = loadError(received[1]);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(*error, c.expected);
        EXPECT_EQ(dataSource.cache().count(), 0u);
        EXPECT_FALSE(dataSource.cachedSize(s.cacheKey()));
        subscription.cancel();
        received.clear();
    }
}

TEST_F(FileImagesDataSourceTest, CancellingStopsDeliveryAndCancelsTheRequestButALateThumbnailIsCached) {
    const NewScreenShot s = shot("/shots/a.png");
    subscribe(s, {300, 200});
    subscription.cancel();
    EXPECT_TRUE(generator->isCancelled(0));

    const Thumbnail late = FakeThumbnailGenerator::image(600, 400, 2.0);
    deliverFromGeneratorThread(0, late, RepresentationType::thumbnail);
    EXPECT_EQ(received.size(), 1u);
    // The work was already done when the answer came, so the image is kept for the next load
    // although nobody receives it now.
    EXPECT_EQ(dataSource.cache().object(s.cacheKey()), late);
}

// Here the answer is already waiting on the main queue when the subscription ends, so the check
// has to be made again at the moment of delivery.
TEST_F(FileImagesDataSourceTest, AResultQueuedBeforeTheCancelIsNotDelivered) {
    subscribe(shot("/shots/a.png"), {300, 200});
    std::thread generatorThread(
        [&] { generator->deliver(0, FakeThumbnailGenerator::image(600, 400), RepresentationType::thumbnail); });
    generatorThread.join();
    subscription.cancel();
    loop.drain();
    EXPECT_EQ(received.size(), 1u);
}

// The cached image is large enough, so this load makes no request and the count stays at the one
// made while filling the cache.
TEST_F(FileImagesDataSourceTest, NoRequestMeansNothingToCancel) {
    const NewScreenShot s = shot("/shots/a.png");
    cacheThumbnail(s, {300, 200}, FakeThumbnailGenerator::image(600, 400, 2.0));
    subscribe(s, {300, 200});
    subscription.cancel();
    EXPECT_EQ(generator->requestCount(), 1u);
}

TEST_F(FileImagesDataSourceTest, ResultsStillArriveAfterTheDataSourceIsGone) {
    auto own = std::make_unique<DS>(generator);
    auto stream = own->loadImage(shot("/shots/a.png"), {300, 200});
    EXPECT_EQ(generator->request(0).scale, 1.0);
    std::vector<DS::Element> got;
    reactive::Cancellable sub = stream.sink([&](const DS::Element& e) { got.push_back(e); });
    // From here on only the stream and its subscription are left, and they must keep alive what
    // the delivery needs.
    own.reset();
    const Thumbnail full = FakeThumbnailGenerator::image(300, 200);
    deliverFromGeneratorThread(0, full, RepresentationType::thumbnail);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], DS::Element(DS::ImageLoadResult{full, DS::HighQuality{}}));
}

// Only the generator is passed, so the scale comes from it: 1.5 here, and 1.0 in the test above,
// where it was left unset.
TEST_F(FileImagesDataSourceTest, WithoutAScaleProviderTheGeneratorsScreenScaleIsUsed) {
    generator->setMainScreenScale(1.5);
    DS withoutProvider(generator);
    auto stream = withoutProvider.loadImage(shot("/shots/a.png"), {300, 200});
    EXPECT_EQ(generator->request(0).scale, 1.5);
}

// Pixels are divided by the scale to get points, so zero must not get through; it is replaced by 1
// before the request is made.
TEST_F(FileImagesDataSourceTest, ANonPositiveScaleCountsAsOne) {
    screenScale = 0;
    subscribe(shot("/shots/a.png"), {300, 200});
    EXPECT_EQ(generator->request(0).scale, 1.0);
}

// The load reads and changes state that belongs to the main queue, so a call from another thread
// ends the process with a message instead of racing.
TEST_F(FileImagesDataSourceTest, LoadingOffTheMainQueueStopsTheProcess) {
    EXPECT_DEATH(
        {
            std::thread background([&] { (void)dataSource.loadImage(shot("/shots/a.png"), {300, 200}); });
            background.join();
        },
        "must be on the main thread");
}

// The subscription is made properly on the main queue first, so the cancellation alone causes the
// stop.
TEST_F(FileImagesDataSourceTest, CancellingOffTheMainQueueStopsTheProcess) {
    subscribe(shot("/shots/a.png"), {300, 200});
    EXPECT_DEATH(
        {
            std::thread background([&] { subscription.cancel(); });
            background.join();
        },
        "must be on the main thread");
}

// One image of 600 by 400 pixels at 4 bytes each takes 960,000 bytes. The bound is checked after
// each addition, so going over it for a moment between two loads would show as well.
TEST_F(FileImagesDataSourceTest, TheMemoryCacheStaysWithinItsBoundWhileAFolderIsBrowsed) {
    // 200 thumbnails of 600 x 400 pixels: about 190 MB if every one were kept.
    for (int i = 0; i < 200; ++i) {
        cacheThumbnail(shot("/shots/" + std::to_string(i) + ".png", i), {300, 200},
                       FakeThumbnailGenerator::image(600, 400, 2.0));
        ASSERT_LE(dataSource.cache().totalCost(), DS::kMemoryCacheBytes);
    }
    // Keeps a cache that holds next to nothing from passing, as it would also stay within the
    // bound.
    EXPECT_GT(dataSource.cache().count(), 10u);
    // The most recent ones are the ones kept.
    EXPECT_TRUE(dataSource.cache().object(shot("/shots/199.png", 199).cacheKey()));
    // The shot is built again from the same path and second, which gives the same key as in the
    // loop.
    EXPECT_FALSE(dataSource.cache().object(shot("/shots/0.png", 0).cacheKey()));
}

TEST_F(FileImagesDataSourceTest, ThumbnailsOfFilesThatVanishedOrChangedAreDropped) {
    const NewScreenShot kept = shot("/shots/kept.png", 1);
    const NewScreenShot vanished = shot("/shots/vanished.png", 2);
    const NewScreenShot changed = shot("/shots/changed.png", 3);
    for (const auto& s : {kept, vanished, changed}) {
        cacheThumbnail(s, {300, 200}, FakeThumbnailGenerator::image(600, 400, 2.0));
    }
    ASSERT_EQ(dataSource.cache().count(), 3u);
    // Rewritten within its second: the same cache key, another version.
    const NewScreenShot rewritten(changed.path(), changed.createDate(), changed.modifyDate() + std::chrono::milliseconds(400),
                                  changed.fileSize() + 10);
    ASSERT_EQ(rewritten.cacheKey(), changed.cacheKey());

    // Takes the files as they are now. Kept matches its stored version, vanished is not listed,
    // and changed is listed under its key but as another version, so the last two lose their
    // images.
    dataSource.keepOnly({kept, rewritten});
    EXPECT_TRUE(dataSource.cache().object(kept.cacheKey()));
    EXPECT_FALSE(dataSource.cache().object(vanished.cacheKey()));
    EXPECT_FALSE(dataSource.cachedSize(vanished.cacheKey()));
    EXPECT_FALSE(dataSource.cache().object(changed.cacheKey()));

    // Loading the other version never shows the first one's image, even before a list says so.
    cacheThumbnail(kept, {300, 200}, FakeThumbnailGenerator::image(600, 400, 2.0));
    // A difference of one millisecond is enough to make another version, even with the same path,
    // key and size.
    const NewScreenShot keptRewritten(kept.path(), kept.createDate(), kept.modifyDate() + std::chrono::milliseconds(1),
                                      kept.fileSize());
    const std::size_t before = generator->requestCount();
    subscribe(keptRewritten, {300, 200});
    ASSERT_FALSE(received.empty());
    EXPECT_FALSE(received.front().has_value());  // nothing cached to show for it
    // The old image counts as missing, so the generator is asked once more.
    EXPECT_EQ(generator->requestCount(), before + 1);
}

}  // namespace
}  // namespace glimmora
