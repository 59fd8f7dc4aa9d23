#pragma once
// Runs an action whenever the global shortcut stored under a user-defaults key is pressed,
// in any application. The application holds one; recorders talk to it so that the
// shortcut being recorded does not fire while it is typed.
#include <optional>

#include <QKeySequence>
#include <QObject>

namespace glimmora::shortcut {

class ShortcutBinder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ShortcutBinder() override = default;

    // False where the display server offers no global key grab (Wayland, headless): the
    // binder then never runs its action.
    virtual bool isAvailable() const = 0;
    // True while the shortcut in force is grabbed and will run the action.
    virtual bool isRegistered() const = 0;
    // True when the last attempt to take the shortcut in force was refused because another
    // application holds it.
    virtual bool isRefused() const = 0;
    // True when no key of the keyboard gives the shortcut's key, in the current layout or at
    // its place on a US keyboard, so that it cannot be taken at all.
    virtual bool hasNoKey() const { return false; }
    // The shortcut in force; nothing when the user cleared it.
    virtual std::optional<QKeySequence> shortcut() const = 0;

    // Lets go of the shortcut until the matching resume(); pauses nest.
    virtual void pause() = 0;
    virtual void resume() = 0;

signals:
    // After every change of isRegistered(), isRefused(), hasNoKey() or shortcut().
    void registrationChanged();
};

}  // namespace glimmora::shortcut
