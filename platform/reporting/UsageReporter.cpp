/*
 * Keeps one reporter for the whole process behind gMutex, so that start, setShared and record may
 * run on different threads; record drops its event while no reporter is set.
 */
#include "platform/reporting/UsageReporter.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/reporting/CrashHandler.h"
#include "platform/reporting/LocalEventLog.h"
#include "platform/files/XdgDirectories.h"

namespace glimmora::reporting {
namespace {

std::mutex gMutex;
std::shared_ptr<UsageReporter> gShared;
bool gStarted = false;

std::filesystem::path stateFolder() {
    return files::stateHome().value_or(std::filesystem::path("/tmp/.local/state")) / "glimmora";
}

}  // namespace

namespace Reporting {

void start() {
    std::lock_guard lock(gMutex);
    if (gStarted) return;
    gStarted = true;
    const auto folder = stateFolder();
    installCrashHandler(folder / "crashes");
    // A reporter put in place by setShared before start is kept; the crash handler is installed
    // either way.
    if (!gShared) gShared = std::make_shared<LocalEventLog>(folder / "events.jsonl");
}

void record(std::string_view name, const Attributes& attributes) {
    // The copy keeps the reporter alive and lets its record run without gMutex held.
    std::shared_ptr<UsageReporter> reporter = shared();
    if (reporter) reporter->record(name, attributes);
}

std::shared_ptr<UsageReporter> shared() {
    std::lock_guard lock(gMutex);
    return gShared;
}

void setShared(std::shared_ptr<UsageReporter> reporter) {
    std::lock_guard lock(gMutex);
    gShared = std::move(reporter);
}

}  // namespace Reporting
}  // namespace glimmora::reporting
