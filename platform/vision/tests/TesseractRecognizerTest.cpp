/*
 * Runs the Tesseract recognizer end to end on sample files and on files written on the spot.
 * Results are reduced to lowercased words, or to the lines at or above a confidence of 0.5, and
 * compared with what must be found. Broken input, a spent time budget and an engine that cannot
 * start must come back as failed, which is distinct from an image without text. Further tests
 * cover PDF rendering apart from this process, one recognizer shared by several threads, and
 * replacing the default recognizer.
 */
#include "platform/vision/TesseractRecognizer.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include "platform/vision/LeptonicaPix.h"
#include "platform/vision/PdfPage.h"
#include "testsupport/Fifo.h"
#include "testsupport/GifWriter.h"
#include "testsupport/ScopedDefault.h"
#include "testsupport/TestSupport.h"

namespace glimmora::vision {
namespace {

using testsupport::TempDir;
using testsupport::testDataDir;
using ::testing::IsSupersetOf;

std::filesystem::path fixture(const std::string& name) { return testDataDir() / "ocr" / name; }

std::string lowercase(std::string text) {
    // Taking the character as unsigned char matters: tolower is undefined for the negative values
    // that UTF-8 bytes have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The lowercased words of every observation's best candidate.
std::vector<std::string> wordsOf(const RecognitionResult& result) {
    std::vector<std::string> words;
    for (const auto& observation : result.observations) {
        if (observation.candidates.empty()) {
            continue;
        }
        std::string word;
        // The added space ends the last word, which would otherwise never be pushed. Any character
        // that is not alphanumeric splits words, so "x86_64" gives "x86" and "64"; tests that care
        // about underscores look at whole lines instead.
        for (const char c : observation.candidates.front().text + " ") {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                word += c;
            } else if (!word.empty()) {
                words.push_back(lowercase(word));
                word.clear();
            }
        }
    }
    return words;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // The stream is closed when the function returns, so the bytes are written out before a
    // recognizer opens the file. Binary mode keeps them unchanged.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const std::filesystem::path& path) {
    // A file that cannot be opened yields an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

RecognitionResult recognize(const std::filesystem::path& file) {
    // Makes a new recognizer for each call, so no warm engine is carried over from one call to the
    // next. The empty handler means that no progress is reported.
    return makeTesseractRecognizer()->recognize(file, {});
}

struct FixtureCase {
    std::string file;
    std::vector<std::string> words;
};

class RecognizesFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(RecognizesFixture, FindsItsWords) {
    const RecognitionResult result = recognize(fixture(GetParam().file));
    EXPECT_FALSE(result.failed);
    // Extra words are allowed, so a misread elsewhere in the image does not fail the case; a
    // missing expected word does.
    EXPECT_THAT(wordsOf(result), IsSupersetOf(GetParam().words));
    for (const auto& observation : result.observations) {
        // The recognizer wraps each line's single reading in an observation of its own, so there
        // is exactly one candidate. ASSERT stops here before front() could be called on an empty
        // list.
        ASSERT_EQ(observation.candidates.size(), 1u);
        const auto& candidate = observation.candidates.front();
        EXPECT_FALSE(candidate.text.empty());
        EXPECT_NE(candidate.text.back(), '\n');
        // Also rules out NaN, for which any comparison is false.
        EXPECT_GE(candidate.confidence, 0.0f);
        EXPECT_LE(candidate.confidence, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RecognizesFixture,
    ::testing::Values(FixtureCase{"words.png", {"glimmora", "finds", "screenshots", "words", "inside"}},
                      FixtureCase{"words.jpg", {"glimmora", "screenshots", "words"}},
                      FixtureCase{"words.gif", {"glimmora", "screenshots", "words"}},
                      FixtureCase{"dark.png", {"dark", "mode", "terminal", "compiled", "errors"}},
                      FixtureCase{"words.pdf", {"quarterly", "invoice", "summary", "payment", "received"}}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "words.png"
        // becomes "words_png". The extension stays in because several cases share the stem
        // "words".
        std::string name = info.param.file;
        std::replace(name.begin(), name.end(), '.', '_');
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });


TEST(TesseractRecognizer, ReportsOneLinePerObservationInReadingOrder) {
    const RecognitionResult result = recognize(fixture("words.png"));
    ASSERT_EQ(result.observations.size(), 2u);
    EXPECT_THAT(lowercase(result.observations[0].candidates.at(0).text), ::testing::HasSubstr("screenshots"));
    EXPECT_THAT(lowercase(result.observations[1].candidates.at(0).text), ::testing::HasSubstr("inside"));
}

// The lines a search can find: those at or above the extractor's cut.
std::vector<std::string> linesPassingTheCut(const RecognitionResult& result) {
    constexpr float extractorCut = 0.5f;
    std::vector<std::string> lines;
    for (const auto& observation : result.observations) {
        // A NaN confidence compares false and so keeps its line out, as a low one does.
        if (!observation.candidates.empty() && observation.candidates.front().confidence >= extractorCut) {
            lines.push_back(observation.candidates.front().text);
        }
    }
    return lines;
}

std::vector<std::string> wordsOfLines(const std::vector<std::string>& lines) {
    // Wraps the lines in a result so that wordsOf can split them in the same way; it does not look
    // at the confidence, so 1.0 has no effect.
    RecognitionResult asResult;
    for (const auto& line : lines) {
        asResult.observations.push_back(TextObservation{{RecognizedCandidate{line, 1.0f}}});
    }
    return wordsOf(asResult);
}

bool anyLineContains(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Screenshots of real programs, each with a fault it once had: where the words must be found,
// in lines that pass the extractor's cut.
struct RealScreenshotCase {
    std::string file;
    std::vector<std::string> words;
};

class ReadsRealScreenshot : public ::testing::TestWithParam<RealScreenshotCase> {};

TEST_P(ReadsRealScreenshot, InLinesThatPassTheCut) {
    const RecognitionResult result = recognize(fixture(GetParam().file));
    ASSERT_FALSE(result.failed);
    // A word listed twice, such as "budget", must also be found twice: IsSupersetOf pairs each
    // expected word with a different found one. Words in lines below the cut do not count.
    EXPECT_THAT(wordsOfLines(linesPassingTheCut(result)), IsSupersetOf(GetParam().words));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadsRealScreenshot,
    ::testing::Values(
        // `ls --color` in a light terminal: green and cyan names came out nearly white.
        RealScreenshotCase{"terminal-colours.png",
                           {"activate", "argcomplete", "repository", "addpart", "addr2line", "ambiguous", "anthoscli",
                            "appstreamcli", "apropos", "cdrom"}},
        // A list with alternating grey rows: every row, by its size and its name.
        RealScreenshotCase{"striped-list.png",
                           {"6882", "6135", "8507", "681", "3550", "3328", "6946", "2648", "2842", "5095", "5120", "373",
                            "7143", "3941", "6276", "recipe", "project", "budget", "budget", "toolchain", "toolchain",
                            "manual", "invoice", "meeting", "lecture", "resume", "resume", "tax", "quarterly",
                            "readme"}},
        // Letters 128 px tall: the page-wide 2x upscale made them unreadable.
        RealScreenshotCase{"large-text.png", {"mosaic", "signal"}}),
    [](const auto& info) {
        // Cuts the name at its first dot, so "striped-list.png" becomes "striped_list".
        std::string name = info.param.file.substr(0, info.param.file.find('.'));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(TesseractRecognizer, KeepsUnderscoresOfIdentifiersInATerminalFont) {
    // Compares whole lines with their case kept, since wordsOf would split at the very underscores
    // this test is about.
    const std::vector<std::string> lines = linesPassingTheCut(recognize(fixture("identifiers.png")));
    EXPECT_TRUE(anyLineContains(lines, "x86_64")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(anyLineContains(lines, "x86_64-")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(anyLineContains(lines, "_wchar_t")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(anyLineContains(lines, "_STDDEF_H")) << ::testing::PrintToString(lines);
}

TEST(TesseractRecognizer, ImageWithoutTextIsNotAFailure) {
    TempDir dir;
    const auto file = dir.path() / "blank.png";
    const PixPtr blank(pixCreate(300, 200, 8));
    // Setting every bit makes the 8-bit image white; without this it would be black, as pixCreate
    // clears it.
    pixSetAll(blank.get());
    ASSERT_EQ(pixWrite(file.string().c_str(), blank.get(), IFF_PNG), 0);

    const RecognitionResult result = recognize(file);
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(result.observations.empty());
}

TEST(TesseractRecognizer, ReportsProgressEndingAtOne) {
    std::vector<double> fractions;
    makeTesseractRecognizer()->recognize(fixture("words.png"), [&](double f) { fractions.push_back(f); });
    ASSERT_FALSE(fractions.empty());
    // Fractions may repeat but not go back. The closing 1.0 comes from the recognizer itself after
    // its last pass, so the exact comparison below holds whatever the engine reported before it.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GE(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0);
}

// Builds a PNG whose header announces width x height but that holds no image data.
std::string pngHeaderOnly(unsigned width, unsigned height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // PNG stores its numbers with the highest byte first, whatever the byte order of the machine:
    // 20000 is 0x4E20 and gives 00 00 4E 20.
    const auto be32 = [](unsigned v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const auto crc32 = [](const std::string& bytes) {
        unsigned crc = 0xffffffffu;
        for (const unsigned char byte : bytes) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit) {
                // When the lowest bit is set, 0u - 1u is a mask of all ones and the polynomial is
                // applied; otherwise the mask is 0 and the value is only shifted.
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
            }
        }
        return ~crc;
    };
    // The explicit length of 5 is needed because the literal holds zero bytes, at which a plain
    // conversion would stop.
    const std::string ihdr = "IHDR" + be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    // The length field counts only the data, 4 + 4 + 5 = 13 bytes, while the checksum also covers
    // the "IHDR" type before it. With a correct checksum the header is well formed, so a reader
    // gets as far as the announced size.
    png += be32(13) + ihdr + be32(crc32(ihdr));
    return png;
}

// One unusable input: make puts it at the path it is given, or does nothing for the missing file.
// The name is both the file name and the source of the test's name.
struct BadFile {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
};

class FailsOn : public ::testing::TestWithParam<BadFile> {};

TEST_P(FailsOn, ReportsFailureWithoutCrashing) {
    TempDir dir;
    const auto file = dir.path() / GetParam().name;
    GetParam().make(file);
    RecognitionResult result;
    // Opening a pipe for reading can block until a writer comes, so these cases run under a helper
    // that checks that the call returns. is_fifo follows symbolic links, so the linked pipe takes
    // this branch too; for a missing file it is false.
    if (std::filesystem::is_fifo(file)) {
        EXPECT_TRUE(testsupport::returnsWithoutAWriter(file, [&] { result = recognize(file); }));
    } else {
        result = recognize(file);
    }
    // A fresh result has failed set to false, so this passes only if recognize ran and reported
    // the failure.
    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(result.observations.empty());
}

INSTANTIATE_TEST_SUITE_P(
    BrokenFiles, FailsOn,
    ::testing::Values(
        BadFile{"missing.png", [](const auto&) {}},
        BadFile{"empty.png", [](const auto& f) { writeFile(f, ""); }},
        BadFile{"text.png", [](const auto& f) { writeFile(f, "just some text, not an image\n"); }},
        BadFile{"folder.png", [](const auto& f) { std::filesystem::create_directory(f); }},
        BadFile{"truncated.png",
                [](const auto& f) {
                    const std::string png = readFile(fixture("words.png"));
                    writeFile(f, png.substr(0, png.size() / 3));
                }},
        BadFile{"truncated.jpg",
                [](const auto& f) {
                    const std::string jpeg = readFile(fixture("words.jpg"));
                    writeFile(f, jpeg.substr(0, jpeg.size() / 2));
                }},
        BadFile{"huge.png", [](const auto& f) { writeFile(f, pngHeaderOnly(20000, 20000)); }},
        BadFile{"huge.gif", [](const auto& f) { writeFile(f, std::string("GIF89a\xff\xff\xff\xff\xf7\x00\x00", 13)); }},
        BadFile{"fifo.png", [](const auto& f) { ASSERT_TRUE(testsupport::makeFifo(f)); }},
        BadFile{"link-to-fifo.pdf",
                [](const auto& f) {
                    // The pipe lies beside the link under a longer name, so the path under test
                    // ends in .pdf and is itself only a link.
                    ASSERT_TRUE(testsupport::makeFifo(f.string() + ".fifo"));
                    std::filesystem::create_symlink(f.string() + ".fifo", f);
                }},
        BadFile{"huge-later-frame.gif",
                [](const auto& f) {
                    // The first frame is sound, 10 x 10 with its 100 pixels; only the second
                    // announces 65535 x 65535, over 4 billion pixels. A check of the screen size
                    // or of the first frame alone would miss it.
                    writeFile(f, testsupport::GifWriter(10, 10, {0, 0xffffff})
                                     .frame({0, 0, 10, 10, std::vector<std::uint8_t>(100, 1)})
                                     .frame({0, 0, 65535, 65535, {}})
                                     .finish());
                }},
        BadFile{"frame-larger-than-screen.gif",
                [](const auto& f) {
                    // Here the screen is a harmless 16 x 16, while its only frame claims 40000 x
                    // 40000, or 1.6 billion pixels.
                    writeFile(f, testsupport::GifWriter(16, 16, {0, 0xffffff}).frame({0, 0, 40000, 40000, {}}).finish());
                }},
        BadFile{"broken.pdf", [](const auto& f) { writeFile(f, "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n"); }},
        BadFile{"truncated.pdf",
                [](const auto& f) {
                    const std::string pdf = readFile(fixture("words.pdf"));
                    writeFile(f, pdf.substr(0, 200));
                }}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// A file that is not done within its budget fails for this run, whether the time goes to
// recognising an image or to rendering a PDF page.
class OverBudget : public ::testing::TestWithParam<std::string> {};

TEST_P(OverBudget, Fails) {
    RecognizerOptions options;
    // Shows first that the file succeeds with the default budget, so the failure below can only
    // come from the budget of 0.
    ASSERT_FALSE(makeTesseractRecognizer(options)->recognize(fixture(GetParam()), {}).failed);
    options.timeBudget = std::chrono::milliseconds(0);
    EXPECT_TRUE(makeTesseractRecognizer(options)->recognize(fixture(GetParam()), {}).failed);
}

TEST(PdfRenderBudget, APageThatTakesLongerToRenderThanItsShareFails) {
    RecognizerOptions options;
    // Limits only the reading and rendering step. With the same options the PDF fails, while the
    // PNG, which needs no rendering, still succeeds under the untouched overall budget.
    options.pdfRenderBudget = std::chrono::milliseconds(0);
    EXPECT_TRUE(makeTesseractRecognizer(options)->recognize(fixture("words.pdf"), {}).failed);
    EXPECT_FALSE(makeTesseractRecognizer(options)->recognize(fixture("words.png"), {}).failed);
}

INSTANTIATE_TEST_SUITE_P(Files, OverBudget, ::testing::Values("words.png", "words.pdf"), [](const auto& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

TEST(PdfPageApart, ARendererThatDoesNotFinishIsStoppedAtTheDeadline) {
    // sleep takes the renderer's two arguments as seconds to wait: about 50,000 years.
    const auto page = renderFirstPdfPageApart(readFile(fixture("words.pdf")), 50'000'000, 200.0,
                                              std::chrono::steady_clock::now() + std::chrono::milliseconds(200),
                                              "/bin/sleep");
    EXPECT_FALSE(page);
}

TEST(PdfPageApart, RendersTheFirstPageLikeTheRendererInThisProcess) {
    const std::string pdf = readFile(fixture("words.pdf"));
    // The latest possible time point stands for no deadline, so a slow machine cannot make the
    // comparison fail.
    const auto apart = renderFirstPdfPageApart(pdf, 50'000'000, 100.0, std::chrono::steady_clock::time_point::max(),
                                               defaultPdfRenderer());
    const auto here = renderFirstPdfPage(pdf, 50'000'000, 100.0);
    ASSERT_TRUE(apart);
    ASSERT_TRUE(here);
    EXPECT_EQ(apart->width, here->width);
    EXPECT_EQ(apart->height, here->height);
    EXPECT_EQ(apart->resolution, 100);
    EXPECT_EQ(apart->rows, here->rows);
}

TEST(TesseractRecognizer, EngineThatCannotStartFails) {
    TempDir noTrainedData;
    RecognizerOptions options;
    // The folder is empty, so no language data is found and no engine is created. The image itself
    // is a good one, which leaves the engine as the reason for the failure.
    options.dataPath = noTrainedData.path().string() + "/";
    const RecognitionResult result = makeTesseractRecognizer(options)->recognize(fixture("words.png"), {});
    EXPECT_TRUE(result.failed);
}

TEST(TesseractRecognizer, RecognisesOnSeveralThreadsAtOnce) {
    const auto recognizer = makeTesseractRecognizer();
    // This first run gives the expected words and also hands its engine back, so the threads start
    // with one idle engine between them and need new ones where they overlap.
    const std::vector<std::string> expected = wordsOf(recognizer->recognize(fixture("words.png"), {}));
    ASSERT_FALSE(expected.empty());

    constexpr int threadCount = 3;
    std::vector<std::vector<std::string>> seen(threadCount);
    {
        // jthread joins when destroyed, so the end of this block waits for the threads before seen
        // is read.
        std::vector<std::jthread> threads;
        for (int i = 0; i < threadCount; ++i) {
            threads.emplace_back([&, i] {
                for (int round = 0; round < 2; ++round) {
                    // Each thread writes only its own element, and the outer vector is not resized
                    // meanwhile, so no lock is needed. The second round may get an engine that
                    // another thread handed back.
                    seen[i] = wordsOf(recognizer->recognize(fixture("words.png"), {}));
                }
            });
        }
    }
    for (const auto& words : seen) {
        EXPECT_EQ(words, expected);
    }
}

TEST(DefaultRecognizer, CanBeReplacedAndRestored) {
    struct Fixed final : TextRecognizer {
        RecognitionResult recognize(const std::filesystem::path&, const ProgressHandler&) override {
            return {false, {TextObservation{{{"fixed", 1.0f}}}}};
        }
    };
    const auto original = defaultRecognizer();
    ASSERT_NE(original, nullptr);
    const auto replacement = std::make_shared<Fixed>();
    {
        testsupport::ScopedDefault<&setDefaultRecognizer> scoped{replacement};
        EXPECT_EQ(defaultRecognizer(), replacement);
    }
    // Not compared with original: once the slot is emptied, the next defaultRecognizer call makes
    // a new Tesseract recognizer, which need not be the same object.
    EXPECT_NE(defaultRecognizer(), replacement);
    EXPECT_NE(defaultRecognizer(), nullptr);
}

}  // namespace
}  // namespace glimmora::vision
