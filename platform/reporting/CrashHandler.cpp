/*
 * Leaves a crash report from inside a dying process, then lets the process end.
 * installCrashHandler does the preparation in advance: it creates the folder, stores its path in a
 * static buffer and registers the handlers. An uncaught exception then enters onTerminate and a
 * fatal signal enters onFatalSignal, and both write through openReport and writeBacktrace. They
 * share gHandling, so whichever comes first writes the report.
 */
#include "platform/reporting/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>
#include <typeinfo>

namespace glimmora::reporting {
namespace {

// Prepared before any crash: a signal handler may not allocate.
char gFolder[4096];
// exchange(true) returns false only to the first caller. The flag is never cleared, which limits a
// process to one report.
std::atomic<bool> gHandling{false};
std::terminate_handler gPreviousTerminate = nullptr;

// write may take fewer bytes than asked: if 60 of 100 go out, the loop continues with the other
// 40. An error or a zero result abandons the rest.
void writeAll(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}
void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Decimal digits of value into buffer; async-signal-safe.
const char* formatUnsigned(unsigned long long value, char (&buffer)[32]) {
    // Digits come out lowest first, so the buffer fills from the back: 907 stores 7, 0, 9 and
    // reads "907". The result points into buffer and lasts until buffer is reused.
    char* p = buffer + sizeof(buffer) - 1;
    *p = '\0';
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && p > buffer);
    return p;
}

// Opens crashes/crash-<unix time>-<pid>.txt; async-signal-safe.
int openReport() {
    char path[4200];
    char digits[32];
    std::size_t len = 0;
    const auto append = [&](const char* s) {
        const std::size_t n = std::strlen(s);
        // Keeps len below the array size, which leaves room for the terminator. A folder of 4095
        // characters plus at most 52 for the rest still fits in 4200.
        if (len + n >= sizeof(path)) return;
        std::memcpy(path + len, s, n);
        len += n;
    };
    append(gFolder);
    append("/crash-");
    append(formatUnsigned(static_cast<unsigned long long>(::time(nullptr)), digits));
    append("-");
    append(formatUnsigned(static_cast<unsigned long long>(::getpid()), digits));
    append(".txt");
    path[len] = '\0';
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

void writeBacktrace(int fd) {
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    writeText(fd, "backtrace:\n");
    ::backtrace_symbols_fd(frames, count, fd);
}

// The signal stays blocked while its handler runs, so the one raised at the end takes effect when
// the handler returns.
void onFatalSignal(int signal) {
    if (!gHandling.exchange(true)) {
        const int fd = openReport();
        if (fd >= 0) {
            char digits[32];
            writeText(fd, "Glimmora crashed: fatal signal ");
            writeText(fd, formatUnsigned(static_cast<unsigned long long>(signal), digits));
            writeText(fd, " (");
            writeText(fd, sigabbrev_np(signal) ? sigabbrev_np(signal) : "?");
            writeText(fd, ")\n");
            writeBacktrace(fd);
            ::close(fd);
        }
    }
    // The default action ends the process the way it would have ended without us.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void onTerminate() {
    if (!gHandling.exchange(true)) {
        const int fd = openReport();
        if (fd >= 0) {
            writeText(fd, "Glimmora crashed: uncaught exception");
            if (std::exception_ptr current = std::current_exception()) {
                try {
                    // Rethrowing is the way to get from an exception_ptr back to a typed object
                    // whose name and message can be written.
                    std::rethrow_exception(current);
                } catch (const std::exception& e) {
                    writeText(fd, " (");
                    writeText(fd, typeid(e).name());
                    writeText(fd, "): ");
                    writeText(fd, e.what());
                } catch (...) {
                    writeText(fd, " of an unknown type");
                }
            }
            writeText(fd, "\n");
            writeBacktrace(fd);
            ::close(fd);
        }
    }
    // abort() reaches onFatalSignal, which sees the report already written.
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

}  // namespace

void installCrashHandler(const std::filesystem::path& folder) {
    static std::once_flag once;
    std::call_once(once, [&] {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const std::string text = folder.string();
        std::strncpy(gFolder, text.c_str(), sizeof(gFolder) - 1);
        // backtrace() loads its unwinder on first use; do that now, not inside a handler.
        void* warmUp[1];
        (void)::backtrace(warmUp, 1);

        // Registration follows the folder setup because the handlers may read gFolder as soon as
        // they are in place.
        gPreviousTerminate = std::set_terminate(onTerminate);
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
            ::sigaction(sig, &action, nullptr);
        }
    });
}

}  // namespace glimmora::reporting
