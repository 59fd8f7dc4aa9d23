#pragma once
// The application's main queue: blocks run on the Qt GUI thread, from its event loop.
#include <memory>

#include <QObject>

#include "platform/dispatch/MainQueue.h"

namespace glimmora::qt {

// Construct on the GUI thread after the QCoreApplication exists, then install with
// MainQueue::setExecutor(&executor). Uninstall before destroying it: blocks that have not
// run by then are dropped with it.
class QtMainQueueExecutor final : public dispatch::MainQueue::Executor {
public:
    QtMainQueueExecutor();
    ~QtMainQueueExecutor() override;
    QtMainQueueExecutor(const QtMainQueueExecutor&) = delete;
    QtMainQueueExecutor& operator=(const QtMainQueueExecutor&) = delete;

    // Queued behind the events already posted, in the order of the calls.
    void post(dispatch::Block block) override;
    // Runs no earlier than delay from now (rounded up to whole milliseconds).
    void postAfter(dispatch::Clock::duration delay, dispatch::Block block) override;

private:
    // Lives on the GUI thread; posted blocks are bound to it so that they go with it.
    std::unique_ptr<QObject> context_;
};

}  // namespace glimmora::qt
