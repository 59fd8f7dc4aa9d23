/*
 * Tells a fresh Return press from a held one by watching the application's events: take() closes
 * the latch, the filter opens it again and lets the events pass on. The first call of shared()
 * must come after the application object exists, because the filter is installed just once, in the
 * constructor.
 */
#include "preferences/ftue/ReturnKeyLatch.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace glimmora::ftue {

ReturnKeyLatch& ReturnKeyLatch::shared() {
    static ReturnKeyLatch* latch = new ReturnKeyLatch;  // lives as long as the application
    return *latch;
}

ReturnKeyLatch::ReturnKeyLatch() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        setParent(app);
        app->installEventFilter(this);
    }
}

bool ReturnKeyLatch::take() {
    if (!open_) return false;
    open_ = false;
    return true;
}

bool ReturnKeyLatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Some platforms send a release before each repeated press; counting those would reopen
        // the latch while the key is still down.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) open_ = true;
        break;
    }
    case QEvent::ApplicationStateChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        open_ = true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace glimmora::ftue
