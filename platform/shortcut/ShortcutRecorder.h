#pragma once
// The control that shows and records the global shortcut stored under a user-defaults key.
//
// Made with a zero frame and given its key afterwards; its natural size is 200 x 19. While
// it has the focus it records: the first chord that holds Ctrl, Alt or Meta (or a function
// key F1-F35 alone) is stored at once and ends the recording; other keys are refused.
// Escape cancels and shows the stored shortcut again; Backspace or Delete clears the
// shortcut (stored as an empty text, so the default does not come back). While recording,
// the binder is paused so that the current shortcut can be typed again.
#include <memory>
#include <string>

#include <QKeySequenceEdit>
#include <QPointer>

#include "platform/defaults/UserDefaults.h"
#include "platform/reactive/Cancellable.h"
#include "platform/shortcut/ShortcutBinder.h"

namespace glimmora::shortcut {

class ShortcutRecorder final : public QKeySequenceEdit {
    Q_OBJECT
public:
    explicit ShortcutRecorder(QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    // Shows the shortcut stored under key and stores recorded ones there.
    void setAssociatedUserDefaultsKey(std::shared_ptr<defaults::UserDefaults> defaults, std::string key);
    // The binder to pause while recording and to ask about the grab; not owned.
    void setBinder(ShortcutBinder* binder);

    // True from getting the focus until a chord is stored, Escape, or the focus leaves.
    bool isRecording() const { return recording_; }

    QSize sizeHint() const override { return {200, 19}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showStored();
    void updateToolTip();
    void finishRecording();
    void setBinderPaused(bool paused);

    std::shared_ptr<defaults::UserDefaults> defaults_;
    std::string key_;
    reactive::Cancellable observation_;
    QPointer<ShortcutBinder> binder_;
    QMetaObject::Connection binderConnection_;
    bool binderPaused_ = false;
    bool recording_ = false;
    bool done_ = false;
};

}  // namespace glimmora::shortcut
