#include "shell/app/tests/TestApplication.h"

#include <gtest/gtest.h>

#include <memory>

#include "shell/app/GlimmoraApplication.h"

namespace {

class ApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<glimmora::GlimmoraApplication>(argc_, argv_);
    }
    // Destroying it among the static destructors would be too late for Qt.
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "shell_app_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<glimmora::GlimmoraApplication> app_;
};

// gtest owns registered environments.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
