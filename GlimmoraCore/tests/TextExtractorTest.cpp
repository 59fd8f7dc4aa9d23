/*
 * Tests how recognised text travels from a recognizer through findText to a TextExtractor, which
 * the completion callback receives. Most tests use a fake recognizer with fixed readings, so the
 * filtering by candidate count and confidence can be checked exactly. The extractor is called like
 * a function and also says whether recognition failed, which sets a broken run apart from an image
 * without text. The last tests run the real engine on files on disk.
 */
#include "GlimmoraCore/TextExtractor.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/vision/TesseractRecognizer.h"
#include "testsupport/TestSupport.h"

namespace glimmora {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vision::RecognitionResult;
using vision::TextObservation;

// Names a path without touching the disk, so the fake recognizer can be given files that do not
// exist.
struct FileAt final : ImageFile {
    explicit FileAt(std::filesystem::path p) : path(std::move(p)) {}
    std::filesystem::path url() const override { return path; }
    std::string cacheKey() const override { return path.string(); }
    std::filesystem::path path;
};

// Answers every file with a fixed result, reporting a few progress steps first.
class FakeRecognizer final : public vision::TextRecognizer {
public:
    explicit FakeRecognizer(RecognitionResult result) : result_(std::move(result)) {}
    RecognitionResult recognize(const std::filesystem::path& file, const vision::ProgressHandler& progress) override {
        // Recorded before anything can throw, so a test can see which file arrived even when
        // recognition fails.
        seenFile = file;
        for (const double fraction : {0.0, 0.5, 1.0}) {
            progress(fraction);
        }
        // Thrown after the progress steps, so the failure comes from a run that had already
        // reported progress.
        if (throws) {
            throw std::runtime_error("engine broke");
        }
        return result_;
    }
    std::filesystem::path seenFile;
    bool throws = false;

private:
    RecognitionResult result_;
};

// Every ordered comparison with NaN is false, so it fails a minimum test whether it is the
// confidence or the minimum itself.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// Three lines: two alternatives each for the first two, one reading without confidence.
RecognitionResult sampleResult() {
    // The leading flag marks failure. The misreadings swap look-alike letters ("lnvoice" starts
    // with a small L, "TotaI" ends with a capital i), so each alternative is a distinct string.
    // 0.49 sits just under the 0.5 used as a minimum.
    return {false,
            {TextObservation{{{"Invoice 2021", 0.9f}, {"lnvoice 2021", 0.5f}}},
             TextObservation{{{"Total", 0.49f}, {"TotaI", 0.3f}}},
             TextObservation{{{"???", notANumber}}}}};
}

// Runs findText and returns the extractor it completed with, checking it completed once.
TextExtractor extractorFor(vision::TextRecognizer& recognizer, const std::filesystem::path& file = "/shots/a.png") {
    int completions = 0;
    TextExtractor seen;
    findText(FileAt(file), [](double) {}, [&](const TextExtractor& extractor) {
        ++completions;
        // The extractor is copied out because the reference is only relied on during the callback;
        // the local variables captured here also need the callback to run before findText returns.
        seen = extractor;
    }, recognizer);
    EXPECT_EQ(completions, 1);
    return seen;
}

// One request to the extractor and the strings it must return, in order.
struct FilterCase {
    int maxCandidates;
    float minConfidence;
    std::vector<std::string> expected;
};

class ExtractorFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ExtractorFilter, SelectsCandidatesInObservationThenCandidateOrder) {
    FakeRecognizer recognizer(sampleResult());
    const TextExtractor extractor = extractorFor(recognizer);
    const auto& [maxCandidates, minConfidence, expected] = GetParam();
    EXPECT_EQ(extractor(maxCandidates, minConfidence), expected);
    EXPECT_EQ(extractor(maxCandidates, minConfidence), expected);  // no state between calls
    EXPECT_FALSE(extractor.failed());
}

// The candidate limit applies to each line, not to the whole result: a limit of 1 with minimum 0
// gives both "Invoice 2021" and "Total". With 2 and 0.49, "Total" passes on equality while "TotaI"
// at 0.3 does not. Zero and negative limits select nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractorFilter,
    ::testing::Values(
        // The caller's first request: at most two readings of at least 0.5; exactly 0.5 passes.
        FilterCase{2, 0.5f, {"Invoice 2021", "lnvoice 2021"}},
        FilterCase{1, 0.5f, {"Invoice 2021"}},
        // Its fallback: the best reading of every line; a NaN confidence still never passes.
        FilterCase{1, 0.0f, {"Invoice 2021", "Total"}},
        FilterCase{2, 0.0f, {"Invoice 2021", "lnvoice 2021", "Total", "TotaI"}},
        FilterCase{10, 0.0f, {"Invoice 2021", "lnvoice 2021", "Total", "TotaI"}},
        FilterCase{2, 0.49f, {"Invoice 2021", "lnvoice 2021", "Total"}},
        FilterCase{2, 0.95f, {}},
        FilterCase{0, 0.0f, {}},
        FilterCase{-1, 0.0f, {}},
        FilterCase{2, notANumber, {}}));

TEST(FindText, CompletesOnceBeforeReturningAndPassesProgressThrough) {
    FakeRecognizer recognizer(sampleResult());
    std::vector<double> fractions;
    int completions = 0;
    // Both callbacks write to locals of this test, and the checks after the call depend on them
    // having finished by then.
    findText(FileAt("/shots/b.png"), [&](double f) { fractions.push_back(f); },
             [&](const TextExtractor&) {
                 ++completions;
                 EXPECT_EQ(fractions.size(), 3u);  // progress comes before the completion
             },
             recognizer);
    EXPECT_EQ(completions, 1);
    EXPECT_THAT(fractions, ElementsAre(0.0, 0.5, 1.0));
    EXPECT_EQ(recognizer.seenFile, "/shots/b.png");
}

TEST(FindText, ImageWithoutTextIsNotAFailure) {
    FakeRecognizer recognizer(RecognitionResult{false, {}});
    const TextExtractor extractor = extractorFor(recognizer);
    // Empty output alone cannot tell this case from a failed run; failed() has to.
    EXPECT_FALSE(extractor.failed());
    EXPECT_THAT(extractor(2, 0.5f), IsEmpty());
    EXPECT_THAT(extractor(1, 0.0f), IsEmpty());
}

TEST(FindText, FailedRecognitionYieldsNothingAndSaysSo) {
    // Even observations that come with a failure are not passed on.
    FakeRecognizer reportsFailure(RecognitionResult{true, sampleResult().observations});
    FakeRecognizer throwsError(sampleResult());
    throwsError.throws = true;
    // Failure arrives in two ways, as a flag in the result and as an exception. Both must end in
    // one completion with a failed extractor, and extractorFor checks the count, so the exception
    // must not escape findText.
    for (vision::TextRecognizer* recognizer : std::initializer_list<vision::TextRecognizer*>{&reportsFailure, &throwsError}) {
        const TextExtractor extractor = extractorFor(*recognizer);
        EXPECT_TRUE(extractor.failed());
        EXPECT_THAT(extractor(2, 0.5f), IsEmpty());
        EXPECT_THAT(extractor(1, 0.0f), IsEmpty());
    }
}

TEST(TextExtractor, CopiesWorkOnOtherThreadsAfterFindTextReturned) {
    TextExtractor copy;
    {
        FakeRecognizer recognizer(sampleResult());
        // The recognizer is destroyed at the end of this block, so the copy must not depend on it
        // for its strings.
        copy = extractorFor(recognizer);
    }
    std::vector<std::string> fromThread;
    // Joining before the check makes the thread's write to fromThread visible here.
    std::thread([&] { fromThread = copy(2, 0.5f); }).join();
    EXPECT_THAT(fromThread, ElementsAre("Invoice 2021", "lnvoice 2021"));
    EXPECT_THAT(TextExtractor()(2, 0.0f), IsEmpty());
    EXPECT_FALSE(TextExtractor().failed());
}

// The real engine, through the default recognizer, on a committed screenshot fragment.
TEST(FindTextWithTesseract, RecognisesTheWordsOfAnImage) {
    std::vector<std::string> strings;
    // Starts as true so that a completion that never runs fails the test.
    bool failed = true;
    findText(FileAt(testsupport::testDataDir() / "ocr" / "words.png"), [](double) {},
             [&](const TextExtractor& extractor) {
                 strings = extractor(2, 0.5f);
                 failed = extractor.failed();
             });
    EXPECT_FALSE(failed);
    std::string text;
    for (const auto& s : strings) {
        text += s + "\n";
    }
    // Case is folded because only the words matter. The cast to unsigned char is needed since
    // tolower is undefined for negative values, which UTF-8 bytes can be where char is signed.
    for (auto& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* word : {"glimmora", "screenshots", "words", "inside"}) {
        EXPECT_THAT(text, ::testing::HasSubstr(word));
    }
}

TEST(FindTextWithTesseract, FilesThatAreNotImagesFail) {
    testsupport::TempDir dir;
    const auto empty = dir.path() / "empty.png";
    const auto notImage = dir.path() / "notes.png";
    // Opening the stream is enough to create a file of zero bytes.
    std::ofstream(empty).flush();
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // recognition starts.
    std::ofstream(notImage) << "not an image";
    for (const auto& file : {dir.path() / "missing.png", empty, notImage}) {
        int completions = 0;
        bool failed = false;
        findText(FileAt(file), [](double) {}, [&](const TextExtractor& extractor) {
            ++completions;
            failed = extractor.failed();
            // The most lenient minimum is used, so stray text with any ordinary confidence would
            // show up.
            EXPECT_THAT(extractor(1, 0.0f), IsEmpty());
        });
        EXPECT_EQ(completions, 1) << file;
        EXPECT_TRUE(failed) << file;
    }
}

}  // namespace
}  // namespace glimmora
