#pragma once
#include <filesystem>

namespace glimmora::reporting {

// Installs, once per process, handlers that leave a short report with a backtrace in
// folder when the process dies of an uncaught exception or a fatal signal (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT). The signal path only uses async-signal-safe calls;
// afterwards the signal is raised again with its default action, so the process still
// ends as it would have.
void installCrashHandler(const std::filesystem::path& folder);

}  // namespace glimmora::reporting
