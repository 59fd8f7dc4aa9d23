#include "platform/instance/ApplicationObject.h"

#include <utility>

namespace glimmora::instance {

ApplicationObject::ApplicationObject(std::function<void()> onActivate, QObject* parent)
    : QObject(parent), onActivate_(std::move(onActivate)) {}

void ApplicationObject::Activate(const QVariantMap&) {
    if (onActivate_) {
        onActivate_();
    }
}

void ApplicationObject::Open(const QStringList&, const QVariantMap& platformData) {
    Activate(platformData);
}

void ApplicationObject::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}

}  // namespace glimmora::instance
