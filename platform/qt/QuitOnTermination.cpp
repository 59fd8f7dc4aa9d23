/*
 * Carries a signal into the Qt event loop over a process-wide socket pair: the handler writes to
 * end 0, and a notifier on end 1 quits the application. The constructor has the pair and notifier
 * ready before it installs the handlers, and the destructor restores the default actions before
 * closing the descriptors. A non-negative first descriptor marks the pair as taken, so a second
 * instance stays inert.
 */
#include "platform/qt/QuitOnTermination.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace glimmora::qt {
namespace {

int gSignalPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onTerminationSignal(int) {
    const char byte = 1;
    // Async-signal-safe: one write; a full socket already holds a pending quit.
    (void)!::write(gSignalPipe[0], &byte, 1);
}

}  // namespace

QuitOnTermination::QuitOnTermination(QObject* parent) : QObject(parent) {
    if (gSignalPipe[0] >= 0) return;  // one per process
    // Non-blocking ends keep the handler from stalling on a full socket and let the drain loop
    // stop once it is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalPipe) != 0) {
        gSignalPipe[0] = gSignalPipe[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [] {
        char buffer[16];
        while (::read(gSignalPipe[1], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : kSignals) ::sigaction(sig, &action, nullptr);
}

QuitOnTermination::~QuitOnTermination() {
    if (notifier_ == nullptr) return;
    for (const int sig : kSignals) ::signal(sig, SIG_DFL);
    delete notifier_;
    notifier_ = nullptr;
    ::close(gSignalPipe[0]);
    ::close(gSignalPipe[1]);
    gSignalPipe[0] = gSignalPipe[1] = -1;
}

}  // namespace glimmora::qt
