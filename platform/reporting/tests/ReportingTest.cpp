/*
 * Tests the local event log, the process-wide reporter and the crash handler, using real files in
 * temporary folders. The log tests record events, flush, and only then parse the file, because
 * recording does not wait for the write. The crash tests let a forked child die and read its
 * report from the surviving parent.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/reporting/CrashHandler.h"
#include "platform/reporting/FakeUsageReporter.h"
#include "platform/reporting/LocalEventLog.h"
#include "platform/reporting/UsageReporter.h"
#include "testsupport/ScopedDefault.h"
#include "testsupport/TestSupport.h"

namespace glimmora::reporting {
namespace {

namespace fs = std::filesystem;

std::vector<nlohmann::json> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<nlohmann::json> lines;
    // parse throws on a line that is not one complete JSON value, so events torn or mixed together
    // by several threads fail the test here.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(LocalEventLog, WritesOneJsonLinePerEventWithTypedAttributes) {
    testsupport::TempDir dir;
    // The test does not make the "state" folder, so the log has to create it.
    const fs::path file = dir.path() / "state" / "events.jsonl";
    {
        LocalEventLog log(file);
        log.record("search_query", {{"results_count", std::int64_t{3}}, {"search_term", std::string("invoice 2021")}});
        log.record("indexing_finished", {{"total_time", 0.25}});
        log.record("window_drag_ended", {{"has_delete", true}, {"operation_string", std::string("1")}});
        log.record("open_window");
        log.flush();
    }
    const auto lines = readLines(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["event"], "search_query");
    EXPECT_EQ(lines[0]["attributes"]["results_count"], 3);
    // The comparison with 3 would also hold for 3.0, so the integer type is checked on its own.
    EXPECT_TRUE(lines[0]["attributes"]["results_count"].is_number_integer());
    EXPECT_EQ(lines[0]["attributes"]["search_term"], "invoice 2021");
    EXPECT_DOUBLE_EQ(lines[1]["attributes"]["total_time"].get<double>(), 0.25);
    EXPECT_EQ(lines[2]["attributes"]["has_delete"], true);
    EXPECT_TRUE(lines[3]["attributes"].empty());
    EXPECT_GT(lines[3]["time"].get<double>(), 1.6e9);
}

TEST(LocalEventLog, RecordsFromManyThreadsAndKeepsTextThatIsNotUtf8) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "events.jsonl";
    // The limit is far above the 1000 events (4 threads of 250 each), so none may be dropped
    // however slowly they are written.
    LocalEventLog log(file, 100000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&log] {
            for (int i = 0; i < 250; ++i) log.record("search_query", {{"search_term", std::string("caf\xe9")}});
        });
    }
    for (auto& t : threads) t.join();
    log.flush();
    const auto lines = readLines(file);
    EXPECT_EQ(lines.size(), 1000u);
    // The lone byte E9 is not valid UTF-8; it comes back as the replacement character U+FFFD,
    // which is EF BF BD in UTF-8, and the text around it survives.
    EXPECT_EQ(lines.front()["attributes"]["search_term"], "caf\xEF\xBF\xBD");
}

TEST(LocalEventLog, DropsEventsInsteadOfBlockingWhenFull) {
    testsupport::TempDir dir;
    // With a limit of 0 there is no room for even one event, so the drop does not depend on
    // timing.
    LocalEventLog log(dir.path() / "events.jsonl", 0);
    log.record("open_window");
    log.flush();
    EXPECT_EQ(log.droppedCount(), 1u);
}

TEST(Reporting, SharedReporterCanBeReplacedAndIsSilentWithoutOne) {
    auto fake = std::make_shared<FakeUsageReporter>();
    {
        // The inner block bounds the replacement, so the last record below runs without the fake.
        testsupport::ScopedDefault<&Reporting::setShared> shared{fake};
        Reporting::record("quicklook_open");
        Reporting::record("menubar_drag", {{"isFilled", std::string("true")}});
        ASSERT_EQ(fake->events().size(), 2u);
        EXPECT_EQ(std::get<std::string>(fake->events("menubar_drag").at(0).attributes.at("isFilled")), "true");
    }
    Reporting::record("dropped");  // no reporter: nothing happens
}

// Returns the text of the first entry found, in no set order, so it suits a folder with a single
// report; an empty folder gives an empty string.
std::string crashReport(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    return {};
}

class CrashHandlerTest : public ::testing::Test {
protected:
    // "fast" forks without re-running the test, so the child writes into this test's folder.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
    testsupport::TempDir dir;
};

TEST_F(CrashHandlerTest, AFatalSignalLeavesAReportWithABacktrace) {
    const fs::path folder = dir.path() / "crashes";
    // The block runs in the child, so the handler is never installed in the test process. The
    // child must still die of SIGSEGV itself: a handler that wrote its report and then exited
    // normally would fail here.
    EXPECT_EXIT(
        {
            installCrashHandler(folder);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string report = crashReport(folder);
    EXPECT_NE(report.find("fatal signal 11 (SEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("backtrace:"), std::string::npos);
}

TEST_F(CrashHandlerTest, AnUncaughtExceptionLeavesAReportWithItsMessage) {
    const fs::path folder = dir.path() / "crashes";
    // The exception is thrown on a thread of its own because GoogleTest catches those that leave
    // the test body. One that leaves a thread function goes to std::terminate, which ends in
    // SIGABRT.
    EXPECT_EXIT(
        {
            installCrashHandler(folder);
            std::thread([] { throw std::runtime_error("index went wrong"); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    const std::string report = crashReport(folder);
    EXPECT_NE(report.find("uncaught exception"), std::string::npos) << report;
    EXPECT_NE(report.find("index went wrong"), std::string::npos);
}

}  // namespace
}  // namespace glimmora::reporting
