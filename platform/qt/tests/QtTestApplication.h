#pragma once
// The one QApplication of the Qt adapter tests, made on first use on the test's thread.
#include <chrono>
#include <functional>

#include <QApplication>
#include <QDeadlineTimer>

namespace glimmora::qt::testing {

inline QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "qt_adapter_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Runs the event loop until predicate() holds or timeout passes; returns predicate().
inline bool processEventsUntil(const std::function<bool()>& predicate,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    QDeadlineTimer deadline(timeout);
    while (!predicate()) {
        if (deadline.hasExpired()) {
            return predicate();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace glimmora::qt::testing
