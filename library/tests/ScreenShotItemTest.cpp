#include <gtest/gtest.h>

#include <atomic>

#include "GlimmoraCore/ImageWordsCache.h"
#include "library/NewScreenShot.h"
#include "platform/vision/TesseractRecognizer.h"
#include "testsupport/ScopedDefault.h"
#include "testsupport/TestSupport.h"

namespace glimmora {
namespace {

using vision::RecognitionResult;
using vision::TextObservation;

class FakeRecognizer : public vision::TextRecognizer {
public:
    RecognitionResult result;
    std::atomic<int> calls{0};
    RecognitionResult recognize(const std::filesystem::path&, const vision::ProgressHandler& progress) override {
        ++calls;
        progress(0.5);
        return result;
    }
};

TextObservation observation(std::vector<std::pair<std::string, float>> candidates) {
    TextObservation o;
    for (auto& [text, confidence] : candidates) o.candidates.push_back({text, confidence});
    return o;
}

class ScreenShotItemTest : public ::testing::Test {
protected:
    // Runs the item and checks the completion comes exactly once, before the call returns.
    SearchableRepresentation represent() {
        int completions = 0;
        SearchableRepresentation result;
        shot.searchableRepresentation(context, tokenizer, [&](double f) { progress.push_back(f); },
                                      [&](SearchableRepresentation r) {
                                          ++completions;
                                          result = std::move(r);
                                      });
        EXPECT_EQ(completions, 1);
        cache->waitUntilIdle();
        return result;
    }

    testsupport::TempDir dir;
    std::shared_ptr<ImageWordsCache> cache =
        std::make_shared<ImageWordsCache>(dir.path() / "imageTagCache", [](dispatch::Block b) { b(); });
    std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
    testsupport::ScopedDefault<&ImageWordsCache::setShared> sharedCache{cache};
    testsupport::ScopedDefault<&vision::setDefaultRecognizer> defaultRecognizer{recognizer};
    IndexContext context{nullptr};
    text::WordTokenizer tokenizer;
    std::vector<double> progress;
    NewScreenShot shot{"/shots/a.png", FileTime{}, FileTime{} + std::chrono::seconds(90), 1};
};

TEST_F(ScreenShotItemTest, ACachedEmptyListSkipsRecognition) {
    cache->writeToCache(shot, {});
    const auto r = represent();
    EXPECT_EQ(recognizer->calls, 0);
    EXPECT_TRUE(r.words.empty());
    EXPECT_TRUE(r.dates.empty());
    EXPECT_TRUE(progress.empty());
}

TEST_F(ScreenShotItemTest, ConfidentRegionsAreStoredAndUnsureOnesDropped) {
    recognizer->result.observations = {observation({{"Invoice total", 0.9f}, {"lnvoice total", 0.6f}}),
                                       observation({{"blurry", 0.3f}})};
    const auto r = represent();
    EXPECT_EQ(recognizer->calls, 1);
    EXPECT_EQ(cache->readFromCache(shot), (std::vector<std::string>{"Invoice total", "lnvoice total"}));
    EXPECT_TRUE(r.words.count("invoice"));
    EXPECT_TRUE(r.words.count("total"));
    EXPECT_FALSE(r.words.count("blurry"));
    EXPECT_EQ(progress, std::vector<double>{0.5});

    // The second time the words come from the cache.
    represent();
    EXPECT_EQ(recognizer->calls, 1);
}

TEST_F(ScreenShotItemTest, WhenNothingIsConfidentTheBestCandidateOfEveryRegionCounts) {
    recognizer->result.observations = {observation({{"faint", 0.2f}, {"feint", 0.1f}}), observation({{"grey", 0.4f}})};
    const auto r = represent();
    EXPECT_EQ(cache->readFromCache(shot), (std::vector<std::string>{"faint", "grey"}));
    EXPECT_TRUE(r.words.count("faint"));
    EXPECT_FALSE(r.words.count("feint"));
}

TEST_F(ScreenShotItemTest, AFailedRecognitionIsNotCached) {
    recognizer->result.failed = true;
    const auto r = represent();
    EXPECT_TRUE(r.words.empty());
    EXPECT_FALSE(cache->readFromCache(shot));

    // An image that simply holds no text is cached as empty, and not recognised again.
    recognizer->result.failed = false;
    represent();
    EXPECT_EQ(cache->readFromCache(shot), std::vector<std::string>{});
    represent();
    EXPECT_EQ(recognizer->calls, 2);
}

TEST_F(ScreenShotItemTest, WithoutAWordsCacheEveryCallRecognises) {
    ImageWordsCache::setShared(nullptr);
    recognizer->result.observations = {observation({{"hello", 0.9f}})};
    EXPECT_TRUE(represent().words.count("hello"));
    EXPECT_TRUE(represent().words.count("hello"));
    EXPECT_EQ(recognizer->calls, 2);
}

}  // namespace
}  // namespace glimmora
