/*
 * Runs blocks on the application's thread by queuing calls on a context object that lives there; a
 * delayed block is queued first, then held by a single-shot timer bound to the same object.
 */
#include "platform/qt/QtMainQueueExecutor.h"

#include <chrono>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace glimmora::qt {

QtMainQueueExecutor::QtMainQueueExecutor() : context_(std::make_unique<QObject>()) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        context_->moveToThread(app->thread());
    }
}

QtMainQueueExecutor::~QtMainQueueExecutor() = default;

void QtMainQueueExecutor::post(dispatch::Block block) {
    QMetaObject::invokeMethod(
        context_.get(), [block = std::move(block)] { block(); }, Qt::QueuedConnection);
}

void QtMainQueueExecutor::postAfter(dispatch::Clock::duration delay, dispatch::Block block) {
    // Rounding up keeps a block from running early: 1.2 ms becomes 2 ms, while -5 ms is raised to
    // zero below.
    auto millis = std::chrono::ceil<std::chrono::milliseconds>(delay);
    if (millis < std::chrono::milliseconds::zero()) {
        millis = std::chrono::milliseconds::zero();
    }
    QObject* context = context_.get();
    // A timer belongs to the thread that starts it, so start it on the GUI thread.
    QMetaObject::invokeMethod(
        context,
        [context, millis, block = std::move(block)]() mutable {
            QTimer::singleShot(millis, Qt::PreciseTimer, context, std::move(block));
        },
        Qt::QueuedConnection);
}

}  // namespace glimmora::qt
