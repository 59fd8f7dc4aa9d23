#pragma once
// The object a running Glimmora exports on the session bus, so that a second launch (or
// the desktop, for a D-Bus activatable entry) can bring it forward.
#include <functional>

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace glimmora::instance {

class ApplicationObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // onActivate gets the platform data of the request (the launch's startup id or
    // activation token, for taking the focus).
    explicit ApplicationObject(std::function<void(const QVariantMap& platformData)> onActivate,
                               QObject* parent = nullptr);

public Q_SLOTS:
    void Activate(const QVariantMap& platformData);
    // Glimmora opens no documents: being asked to brings its window forward.
    void Open(const QStringList& uris, const QVariantMap& platformData);
    // The entry declares no actions; an unknown action is ignored.
    void ActivateAction(const QString& actionName, const QVariantList& parameter, const QVariantMap& platformData);

private:
    std::function<void(const QVariantMap& platformData)> onActivate_;
};

}  // namespace glimmora::instance
