/*
 * Turns calls arriving over the session bus into one callback carrying their platform data.
 * Opening files ends in that same callback with the file list dropped, and an empty callback is
 * skipped.
 */
#include "platform/instance/ApplicationObject.h"

#include <utility>

namespace glimmora::instance {

ApplicationObject::ApplicationObject(std::function<void(const QVariantMap& platformData)> onActivate,
                                     QObject* parent)
    : QObject(parent), onActivate_(std::move(onActivate)) {}

void ApplicationObject::Activate(const QVariantMap& platformData) {
    if (onActivate_) {
        onActivate_(platformData);
    }
}

void ApplicationObject::Open(const QStringList&, const QVariantMap& platformData) {
    Activate(platformData);
}

void ApplicationObject::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}

}  // namespace glimmora::instance
