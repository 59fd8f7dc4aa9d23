#include "platform/vision/TesseractEngine.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include "platform/vision/LeptonicaPix.h"

#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestSupport.h"

namespace glimmora::vision {
namespace {

// A process killed while an engine starts must leave nothing behind, so starting one may not
// create any file in the temporary folder, not even for a moment.
TEST(TesseractEngineTest, StartingCreatesNoTemporaryFile) {
    testsupport::TempDir tmp;
    const testsupport::ScopedEnvironment scopedTmp("TMPDIR", tmp.path().c_str());
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, tmp.path().c_str(), IN_CREATE), 0);

    const auto engine = TesseractEngine::create(RecognizerOptions{});
    ASSERT_NE(engine, nullptr);

    alignas(inotify_event) char buffer[4096];
    EXPECT_LT(::read(watch, buffer, sizeof buffer), 0) << "a file was created in the temporary folder";
    ::close(watch);
}

bool anyLineHas(const std::vector<RecognizedLine>& lines, const std::string& word) {
    return std::any_of(lines.begin(), lines.end(), [&](const RecognizedLine& line) {
        std::string text = line.candidate.text;
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text.find(word) != std::string::npos;
    });
}

// A sidebar in a 13 px interface font (7 px x-height), read at its own size: the engine must
// take the small x-height as it is, not guess a taller one and misread the letters.
TEST(TesseractEngineTest, ReadsSmallInterfaceTextAtItsOwnSize) {
    const PixPtr page(pixRead((testsupport::testDataDir() / "ocr" / "small-interface-text.png").c_str()));
    ASSERT_NE(page, nullptr);
    const PixPtr grey(pixConvertTo8(page.get(), 0));
    ASSERT_NE(grey, nullptr);
    const auto engine = TesseractEngine::create(RecognizerOptions{});
    ASSERT_NE(engine, nullptr);

    const auto lines = engine->recognize(grey.get(), 144, 3, {});
    ASSERT_TRUE(lines.has_value());
    for (const std::string word : {"sync status", "library", "empty trash", "show in folder"}) {
        EXPECT_TRUE(anyLineHas(*lines, word)) << word;
    }
}

}  // namespace
}  // namespace glimmora::vision
