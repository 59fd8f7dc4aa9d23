#pragma once
// A binder for headless tests: the test decides what the display server would say and
// presses the shortcut itself.
#include <functional>
#include <optional>
#include <utility>

#include "platform/shortcut/ShortcutBinder.h"

namespace glimmora::shortcut {

class FakeShortcutBinder final : public ShortcutBinder {
public:
    explicit FakeShortcutBinder(std::function<void()> action = {}) : action_(std::move(action)) {}

    bool isAvailable() const override { return available_; }
    bool isRegistered() const override { return available_ && !refused_ && !noKey_ && shortcut_ && pauses_ == 0; }
    bool isRefused() const override { return refused_; }
    bool hasNoKey() const override { return noKey_; }
    std::optional<QKeySequence> shortcut() const override { return shortcut_; }
    void pause() override { ++pauses_; emit registrationChanged(); }
    void resume() override {
        if (pauses_ > 0) --pauses_;
        emit registrationChanged();
    }

    int pauseCount() const { return pauses_; }
    void setAvailable(bool available) { available_ = available; emit registrationChanged(); }
    void setRefused(bool refused) { refused_ = refused; emit registrationChanged(); }
    void setNoKey(bool noKey) { noKey_ = noKey; emit registrationChanged(); }
    void setShortcut(std::optional<QKeySequence> shortcut) {
        shortcut_ = std::move(shortcut);
        emit registrationChanged();
    }
    // What a press of the shortcut would do: runs the action unless the binder is paused
    // or holds nothing.
    void press() {
        if (isRegistered() && action_) action_();
    }

private:
    std::function<void()> action_;
    bool available_ = true;
    bool refused_ = false;
    bool noKey_ = false;
    std::optional<QKeySequence> shortcut_ = QKeySequence(QStringLiteral("Ctrl+Alt+S"));
    int pauses_ = 0;
};

}  // namespace glimmora::shortcut
