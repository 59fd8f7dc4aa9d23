#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace glimmora::reporting {

using AttributeValue = std::variant<std::string, std::int64_t, double, bool>;
using Attributes = std::map<std::string, AttributeValue>;

// Records named usage events. Callable from any thread; returns at once; an event that
// cannot be recorded is lost without effect on the caller.
class UsageReporter {
public:
    virtual ~UsageReporter() = default;
    virtual void record(std::string_view name, const Attributes& attributes = {}) = 0;
};

// The process-wide reporter the application records through. Until start() (or a test's
// setShared) it drops every event.
namespace Reporting {
// Starts the local client once per process: events go to
// $XDG_STATE_HOME/glimmora/events.jsonl, crash reports to $XDG_STATE_HOME/glimmora/crashes/.
// Nothing leaves the machine. Later calls do nothing.
void start();
void record(std::string_view name, const Attributes& attributes = {});
std::shared_ptr<UsageReporter> shared();
void setShared(std::shared_ptr<UsageReporter> reporter);
}  // namespace Reporting

}  // namespace glimmora::reporting
