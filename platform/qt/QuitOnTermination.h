#pragma once
#include <QObject>

class QSocketNotifier;

namespace glimmora::qt {

// Turns SIGTERM, SIGINT and SIGHUP (a session ending, a service manager stopping us) into
// an orderly QCoreApplication::quit(), so the application's termination hook runs and
// the words cache writes what it still owes the file. The handler only writes one byte to
// a socket pair; the quit happens on the GUI thread when the notifier sees it. One per
// process; the signals go back to their defaults when it is destroyed.
class QuitOnTermination : public QObject {
public:
    explicit QuitOnTermination(QObject* parent = nullptr);
    ~QuitOnTermination() override;

    bool isInstalled() const { return notifier_ != nullptr; }

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace glimmora::qt
