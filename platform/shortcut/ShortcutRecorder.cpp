/*
 * Records one chord while the widget has the focus and writes it to the user defaults, from which
 * the display is refreshed. Gaining the focus starts a recording and pauses the binder; a stored
 * chord, a clear, Escape or losing the focus ends it and resumes the binder. The flags recording_,
 * done_ and binderPaused_ carry this state between the event handlers. Changes made to the key
 * elsewhere arrive through an observation and are not shown during a recording.
 */
#include "platform/shortcut/ShortcutRecorder.h"

#include <utility>

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QThread>

#include "platform/shortcut/StoredShortcut.h"

namespace glimmora::shortcut {
namespace {

const char kWaylandTip[] = "Global shortcuts are not available on Wayland; use the tray icon to open Glimmora.";
const char kUnavailableTip[] = "Global shortcuts are not available here; use the tray icon to open Glimmora.";
const char kRefusedTip[] = "This shortcut is used by another application";
const char kNoKeyTip[] = "No key of this keyboard types this shortcut; record another one.";
const char kRecordTip[] = "Click and type a new shortcut. Escape cancels, Backspace clears it.";

// Keys that cannot complete a chord. Typing Ctrl+Alt+S sends three presses, and the first two have
// to be passed over while the recording goes on.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Meta: case Qt::Key_Alt:
    case Qt::Key_AltGr: case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock:
    case Qt::Key_unknown: case 0:
        return true;
    default:
        return false;
    }
}

}  // namespace

ShortcutRecorder::ShortcutRecorder(QWidget* parent) : QKeySequenceEdit(parent) {
    setGeometry(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateToolTip();
}

ShortcutRecorder::~ShortcutRecorder() {
    // Cancelled before anything else so that a change of the key does not call into a widget being
    // destroyed. The next line gives back a pause still held, without which the binder would stay
    // silent.
    observation_.cancel();
    setBinderPaused(false);
}

void ShortcutRecorder::setAssociatedUserDefaultsKey(std::shared_ptr<defaults::UserDefaults> defaults,
                                                    std::string key) {
    observation_.cancel();
    defaults_ = std::move(defaults);
    key_ = std::move(key);
    if (defaults_) {
        // Another recorder (preferences and walkthrough) may store the same key.
        observation_ = defaults_->observe(key_, [this] {
            // The store may notify from another thread, while a widget may be touched only on its
            // own. The queued call tests recording_ when it runs, since a recording may have begun
            // after it was posted.
            if (QThread::currentThread() == thread()) {
                if (!recording_) showStored();
            } else {
                QMetaObject::invokeMethod(this, [this] { if (!recording_) showStored(); }, Qt::QueuedConnection);
            }
        });
    }
    showStored();
}

void ShortcutRecorder::setBinder(ShortcutBinder* binder) {
    if (binder == binder_) return;
    // A pause held on the old binder moves to the new one: the old is resumed, the new paused.
    // Otherwise, changing binders during a recording would leave the old one paused for good.
    const bool wasPaused = binderPaused_;
    setBinderPaused(false);
    disconnect(binderConnection_);
    binder_ = binder;
    if (binder_) {
        binderConnection_ = connect(binder_, &ShortcutBinder::registrationChanged, this, [this] { updateToolTip(); });
    }
    setBinderPaused(wasPaused);
    updateToolTip();
}

void ShortcutRecorder::showStored() {
    std::optional<QKeySequence> stored;
    if (defaults_) stored = storedShortcut(*defaults_, key_);
    setKeySequence(stored.value_or(QKeySequence()));
    updateToolTip();
}

void ShortcutRecorder::updateToolTip() {
    bool available;
    // Without a binder to ask, the Qt platform decides: xcb, the X11 one, counts as able to grab
    // global keys.
    if (binder_) {
        available = binder_->isAvailable();
    } else {
        available = QGuiApplication::platformName() == QLatin1String("xcb");
    }
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (!available) {
        setToolTip(QString::fromUtf8(wayland || !binder_ ? kWaylandTip : kUnavailableTip));
    } else if (binder_ && binder_->isRefused()) {
        setToolTip(QString::fromUtf8(kRefusedTip));
    } else if (binder_ && binder_->hasNoKey()) {
        setToolTip(QString::fromUtf8(kNoKeyTip));
    } else {
        setToolTip(QString::fromUtf8(kRecordTip));
    }
}

void ShortcutRecorder::setBinderPaused(bool paused) {
    // Pauses nest in the binder, so each must be matched by one resume. This check lets the
    // callers repeat a request without upsetting the count.
    if (paused == binderPaused_) return;
    binderPaused_ = paused;
    // The flag is already updated at this point, so a binder set later in the same recording is
    // paused by setBinder(). The QPointer turns null when the binder is destroyed.
    if (!binder_) return;
    if (paused) {
        binder_->pause();
    } else {
        binder_->resume();
    }
}

void ShortcutRecorder::finishRecording() {
    recording_ = false;
    // Makes keyPressEvent() swallow further keys until the focus is gained again, even if the
    // focus does not leave.
    done_ = true;
    setBinderPaused(false);
    // Leads to focusOutEvent(), whose own request to resume then finds nothing left to do.
    if (hasFocus()) clearFocus();
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (done_) return;
    const int key = event->key();
    // Drops other flags, such as the keypad one, which would make a bare Escape look modified and
    // would end up in the stored chord.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier);
    if (isModifierKey(key)) return;

    // Only the bare key cancels; Ctrl+Escape goes on and is recorded as a chord.
    if (modifiers == Qt::NoModifier && key == Qt::Key_Escape) {
        showStored();
        finishRecording();
        return;
    }
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        if (defaults_) defaults_->setString(key_, std::string());
        // A notification delivered at once by the line above is ignored because recording_ is
        // still true, so the field is emptied here.
        setKeySequence(QKeySequence());
        finishRecording();
        return;
    }
    // Shift alone is not enough for an ordinary key: Shift+A is refused, while F5 and Shift+F5 are
    // taken.
    const bool functionKey = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    // A plain letter as a global shortcut would swallow that letter in every application.
    if (!functionKey && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return;

    const QKeyCombination chord(modifiers, static_cast<Qt::Key>(key));
    setKeySequence(QKeySequence(chord));
    // Recording ends first so that the store's notification shows the stored text.
    recording_ = false;
    if (defaults_) defaults_->setString(key_, portableText(chord));
    finishRecording();
}

void ShortcutRecorder::keyReleaseEvent(QKeyEvent* event) {
    // The base class is not called, so its own timed end of a recording does not start on a
    // release.
    event->accept();
}

void ShortcutRecorder::focusInEvent(QFocusEvent* event) {
    QKeySequenceEdit::focusInEvent(event);
    recording_ = true;
    done_ = false;
    setBinderPaused(true);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    recording_ = false;
    setBinderPaused(false);
    QKeySequenceEdit::focusOutEvent(event);
}

}  // namespace glimmora::shortcut
