#include "platform/vision/TesseractEngine.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

namespace glimmora::vision {
namespace {

// Points TMPDIR at a folder of the test's own for its lifetime.
class ScopedTmpDir {
public:
    explicit ScopedTmpDir(const std::string& path) {
        if (const char* old = std::getenv("TMPDIR")) {
            old_ = old;
        }
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    ~ScopedTmpDir() {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> old_;
};

// A process killed while an engine starts must leave nothing behind, so starting one may not
// create any file in the temporary folder, not even for a moment.
TEST(TesseractEngineTest, StartingCreatesNoTemporaryFile) {
    testsupport::TempDir tmp;
    const ScopedTmpDir scopedTmp(tmp.path().string());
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
