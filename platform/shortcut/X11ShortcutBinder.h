#pragma once
// The global shortcut under X11: a passive key grab on every root window.
//
// Construct and use on the GUI thread after the QApplication exists; destroy before it.
// Under another platform (Wayland, offscreen) it does nothing and isAvailable() is false.
//
// Key events reach it through a native event filter on the application, so the action
// runs on the GUI thread, queued behind the event that triggered it. Holding the keys
// runs the action once: presses repeated without a release are ignored. The grab follows
// the user-defaults key (a newly stored shortcut replaces the old grab at once) and the
// keyboard mapping (it is taken again after a mapping change).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/UserDefaults.h"
#include "platform/reactive/Cancellable.h"
#include "platform/shortcut/ShortcutBinder.h"

struct xcb_connection_t;

namespace glimmora::shortcut {

class X11ShortcutBinder final : public ShortcutBinder {
public:
    X11ShortcutBinder(std::shared_ptr<defaults::UserDefaults> defaults, std::string key,
                      std::function<void()> action, QObject* parent = nullptr);
    ~X11ShortcutBinder() override;
    X11ShortcutBinder(const X11ShortcutBinder&) = delete;
    X11ShortcutBinder& operator=(const X11ShortcutBinder&) = delete;

    bool isAvailable() const override { return connection_ != nullptr; }
    bool isRegistered() const override { return !grabs_.empty(); }
    bool isRefused() const override { return refused_; }
    bool hasNoKey() const override { return noKey_; }
    std::optional<QKeySequence> shortcut() const override { return shortcut_; }
    void pause() override;
    void resume() override;

private:
    class EventFilter;
    struct Grab {
        std::uint32_t root;
        std::uint8_t keycode;
        std::uint16_t modifiers;
    };

    void reload();
    void grab();
    void ungrab();
    void scheduleRegrab();
    bool handleEvent(const void* xcbEvent);
    std::uint16_t numLockMask() const;
    void enableDetectableAutoRepeat();

    std::shared_ptr<defaults::UserDefaults> defaults_;
    std::string key_;
    std::function<void()> action_;
    xcb_connection_t* connection_ = nullptr;
    std::vector<std::uint32_t> roots_;
    std::unique_ptr<EventFilter> filter_;
    reactive::Cancellable observation_;

    std::optional<QKeySequence> shortcut_;
    std::vector<Grab> grabs_;
    std::uint16_t modifiers_ = 0;          // of the shortcut, without lock modifiers
    std::uint16_t ignoredModifiers_ = 0;   // CapsLock and NumLock
    bool refused_ = false;
    bool noKey_ = false;
    int pauses_ = 0;
    bool regrabPending_ = false;
    std::uint8_t xkbFirstEvent_ = 0;
    bool detectableAutoRepeat_ = false;
    // Auto-repeat: a press while the key is down is a repeat; without detectable
    // auto-repeat a repeat comes as a release and a press with the same time.
    bool keyDown_ = false;
    std::uint32_t lastReleaseTime_ = 0;
    bool released_ = false;
};

}  // namespace glimmora::shortcut
