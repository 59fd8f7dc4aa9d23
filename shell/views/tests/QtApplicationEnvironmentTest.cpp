// The QApplication every view test needs, as a global test environment.
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>

#include "shell/views/tests/ViewsTestSupport.h"

namespace glimmora {
namespace {

class QtApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { application_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[18] = "shell_views_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

// gtest owns registered environments.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(std::make_unique<QtApplicationEnvironment>().release());

TEST(QtApplicationEnvironmentTest, RunsOnTheOffscreenPlatform) {
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_NE(&viewstest::app(), nullptr);
}

}  // namespace
}  // namespace glimmora
