#pragma once
// The one Qt application object of a test program (Qt allows one per process, and widgets,
// event loops and D-Bus need it). A global test environment makes it before the first test
// and destroys it after the last: destroyed among the static destructors, it would outlive
// Qt's own statics.
//
// A test file that needs it installs it from a namespace-scope initializer:
//
//     const bool application = testsupport::installTestApplication<QApplication>();
//
// Every file of a suite may do so; the first installation counts and the others find it
// made. Tests then reach it through testApplication<QApplication>().
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace glimmora::testsupport {

struct TestApplicationOptions {
    // The Qt platform when the environment names none (QT_QPA_PLATFORM).
    const char* platform = "offscreen";
    // Use platform even when the environment names another.
    bool forcePlatform = false;
    // Checked before the application is made; when it does not hold, none is made and the
    // tests that need one skip (see hasTestApplication).
    std::function<bool()> usable;
};

namespace detail {

inline bool& testApplicationInstalled() {
    static bool installed = false;
    return installed;
}

template <typename Application>
class TestApplicationEnvironment final : public ::testing::Environment {
public:
    explicit TestApplicationEnvironment(TestApplicationOptions options) : options_(std::move(options)) {}

    void SetUp() override {
        if (options_.usable && !options_.usable()) return;
        if (options_.platform && (options_.forcePlatform || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))) {
            qputenv("QT_QPA_PLATFORM", options_.platform);
        }
        app_ = std::make_unique<Application>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    TestApplicationOptions options_;
    // Named after the test program, as Qt would name it from main's arguments.
    std::string name_ = program_invocation_short_name;
    int argc_ = 1;
    char* argv_[2] = {name_.data(), nullptr};
    std::unique_ptr<Application> app_;
};

}  // namespace detail

template <typename Application>
bool installTestApplication(TestApplicationOptions options = {}) {
    bool& installed = detail::testApplicationInstalled();
    if (!installed) {
        installed = true;
        // gtest owns registered environments.
        ::testing::AddGlobalTestEnvironment(new detail::TestApplicationEnvironment<Application>(std::move(options)));
    }
    return true;
}

// False when the environment's usable check failed and no application was made.
inline bool hasTestApplication() { return QCoreApplication::instance() != nullptr; }

template <typename Application = QCoreApplication>
Application& testApplication() {
    return *qobject_cast<Application*>(QCoreApplication::instance());
}

// Runs the event loop until predicate() holds or timeout passes; returns predicate().
inline bool processEventsUntil(const std::function<bool()>& predicate,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    QDeadlineTimer deadline(timeout);
    while (!predicate()) {
        if (deadline.hasExpired()) return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace glimmora::testsupport
