/*
 * Follows a screenshot from its file to searchable words, with a fake recogniser in place of real
 * text recognition. A lookup first asks the shared words cache; on a miss it recognises the image,
 * picks candidates by confidence, hands over the words and stores the picked texts. The fixture
 * installs the cache and recogniser as the process-wide defaults, and represent() waits for the
 * cache to settle so that a test can read what was stored. The last test checks the timing rule
 * for storing on its own, with made-up clocks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include "GlimmoraCore/ImageWordsCache.h"
#include "library/FolderListing.h"
#include "library/NewScreenShot.h"
#include "platform/vision/TesseractRecognizer.h"
#include "testsupport/ScopedDefault.h"
#include "testsupport/TestSupport.h"

namespace glimmora {
namespace {

using vision::RecognitionResult;
using vision::TextObservation;

// Returns whatever result the test has set, without looking at the file, and counts its calls. The
// count is how tests tell a cache hit from a new recognition.
class FakeRecognizer : public vision::TextRecognizer {
public:
    RecognitionResult result;
    std::atomic<int> calls{0};
    RecognitionResult recognize(const std::filesystem::path&, const vision::ProgressHandler& progress) override {
        ++calls;
        // One report per recognition, so an empty progress list means that the recogniser was not
        // used.
        progress(0.5);
        return result;
    }
};

// Builds one recognised region. The candidates keep the given order, and the tests list the best
// one first.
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
        // Storing may still be under way when the completion has come. Without this wait a
        // following readFromCache() could miss the new entry.
        cache->waitUntilIdle();
        return result;
    }

    testsupport::TempDir dir;
    // The members below are initialised in this order and depend on it: the cache needs dir, and
    // the two defaults need the cache and the recogniser. The block runner passed here runs each
    // block at once on the calling thread.
    std::shared_ptr<ImageWordsCache> cache =
        std::make_shared<ImageWordsCache>(dir.path() / "imageTagCache", [](dispatch::Block b) { b(); });
    std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
    testsupport::ScopedDefault<&ImageWordsCache::setShared> sharedCache{cache};
    testsupport::ScopedDefault<&vision::setDefaultRecognizer> defaultRecognizer{recognizer};
    IndexContext context{nullptr};
    text::WordTokenizer tokenizer;
    std::vector<double> progress;
    // A file that is there and long settled: what it was recognised from may be stored.
    NewScreenShot shot = [this] {
        // The file is dated an hour back because a file modified within the current second is not
        // stored straight away, which would leave the cache empty when the tests look.
        const auto path = dir.path() / "a.png";
        std::ofstream(path) << "x";
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        return *makeScreenshot(path.string());
    }();
};

TEST_F(ScreenShotItemTest, ACachedEmptyListSkipsRecognition) {
    // An empty list is a real entry, meaning that the image holds no text. It must not be taken
    // for a missing one.
    cache->writeToCache(shot, {});
    const auto r = represent();
    EXPECT_EQ(recognizer->calls, 0);
    EXPECT_TRUE(r.words.empty());
    EXPECT_TRUE(r.dates.empty());
    EXPECT_TRUE(progress.empty());
}

TEST_F(ScreenShotItemTest, ConfidentRegionsAreStoredAndUnsureOnesDropped) {
    // 0.9 and 0.6 count as confident and 0.3 does not. Both candidates of the first region are
    // kept, and the second region disappears entirely.
    recognizer->result.observations = {observation({{"Invoice total", 0.9f}, {"lnvoice total", 0.6f}}),
                                       observation({{"blurry", 0.3f}})};
    const auto r = represent();
    EXPECT_EQ(recognizer->calls, 1);
    // The cache holds the candidates' texts as recognised, while the words handed over are split
    // and in lower case: "Invoice total" gives "invoice" and "total".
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
    // None of 0.2, 0.1 and 0.4 is confident, so each region falls back to its first candidate:
    // "faint" and "grey", but not "feint".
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
    // No entry at all, as opposed to an empty list, so the next lookup tries recognition again.
    EXPECT_FALSE(cache->readFromCache(shot));

    // An image that simply holds no text is cached as empty, and not recognised again.
    recognizer->result.failed = false;
    represent();
    EXPECT_EQ(cache->readFromCache(shot), std::vector<std::string>{});
    represent();
    // Three lookups ran: the failed one, the one that found no text, and one answered by the
    // stored empty list. Only the first two reached the recogniser.
    EXPECT_EQ(recognizer->calls, 2);
}

TEST_F(ScreenShotItemTest, WithoutAWordsCacheEveryCallRecognises) {
    // Only the shared default is taken away. The fixture still holds its own cache, so represent()
    // can go on waiting for it.
    ImageWordsCache::setShared(nullptr);
    recognizer->result.observations = {observation({{"hello", 0.9f}})};
    EXPECT_TRUE(represent().words.count("hello"));
    EXPECT_TRUE(represent().words.count("hello"));
    EXPECT_EQ(recognizer->calls, 2);
}

TEST_F(ScreenShotItemTest, AFileChangedOrGoneSinceItsListingIsNotCached) {
    recognizer->result.observations = {observation({{"hello", 0.9f}})};
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"rewritten", [&] { std::ofstream(shot.path()) << "longer now"; }},
        {"touched", [&] { std::filesystem::last_write_time(shot.path(), std::filesystem::file_time_type::clock::now()); }},
        {"deleted", [&] { std::filesystem::remove(shot.path()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the modification date and size from the listing, while the change below alters
        // only the file on disk.
        const NewScreenShot listed = shot;
        c.change();
        int completions = 0;
        listed.searchableRepresentation(context, tokenizer, [](double) {}, [&](SearchableRepresentation r) {
            ++completions;
            EXPECT_TRUE(r.words.count("hello"));  // indexed all the same
        });
        EXPECT_EQ(completions, 1);
        cache->waitUntilIdle();
        // The words came from a file that no longer matches the listing. Stored under the listed
        // key, they could be served for contents they do not describe.
        EXPECT_FALSE(cache->readFromCache(listed));
        // Puts a file back, so that the next case has one to change, also after the deletion.
        std::ofstream(shot.path()) << "x";
    }
}

// A cache key names only the whole second of the modification date, so a second write within that
// second would share the key. Storing therefore waits until the second is over, and is refused
// when the file's date or size differs from the listing.
TEST(CacheStoreDecision, WaitsForTheKeysSecondToPassAndNeverStoresAChangedFile) {
    using namespace std::chrono;
    const FileTime second = FileTime{} + seconds(1'700'000'000);
    // 300 ms into its second, so the wait has to be measured to the end of the second and not from
    // the modification itself.
    const FileTime modified = second + milliseconds(300);
    const auto version = std::make_optional(std::make_pair(modified, std::uint64_t{42}));
    const struct {
        const char* what;
        // The file's date and size as found now; empty when the file is gone.
        std::optional<std::pair<FileTime, std::uint64_t>> current;
        FileTime now;
        CacheStoreTime when;
        milliseconds delay;
    } cases[] = {
        {"settled long ago", version, second + hours(1), CacheStoreTime::now, {}},
        {"the second just over", version, second + seconds(1), CacheStoreTime::now, {}},
        {"within its second", version, second + milliseconds(450), CacheStoreTime::later, milliseconds(550)},
        {"stamped a little ahead", version, second - seconds(2), CacheStoreTime::later, milliseconds(3000)},
        {"stamped far ahead", version, second - hours(1), CacheStoreTime::never, {}},
        {"written again", std::make_pair(modified + nanoseconds(1), std::uint64_t{42}), second + hours(1),
         CacheStoreTime::never, {}},
        {"grown, same time", std::make_pair(modified, std::uint64_t{43}), second + hours(1), CacheStoreTime::never, {}},
        {"gone", std::nullopt, second + hours(1), CacheStoreTime::never, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // At 450 ms into the second, 550 ms remain. With a clock two seconds before the start of
        // the second, the wait is those two seconds plus the second itself, 3000 ms. An hour ahead
        // is too long to wait for, so nothing is stored.
        const auto decision = cacheStoreDecision(modified, 42, c.current, c.now);
        EXPECT_EQ(decision.when, c.when);
        // The delay has a meaning only when storing is put off.
        if (c.when == CacheStoreTime::later) {
            EXPECT_EQ(duration_cast<milliseconds>(decision.delay), c.delay);
        }
    }
}

}  // namespace
}  // namespace glimmora
