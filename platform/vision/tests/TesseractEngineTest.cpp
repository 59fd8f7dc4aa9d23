#include "platform/vision/TesseractEngine.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace glimmora::vision
