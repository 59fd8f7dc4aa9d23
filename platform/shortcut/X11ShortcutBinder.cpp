#include "platform/shortcut/X11ShortcutBinder.h"

#include <cstdlib>
#include <utility>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#if GLIMMORA_HAVE_XCB_XKB
// The XKB header names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#endif

#include "platform/shortcut/StoredShortcut.h"
#include "platform/shortcut/X11Keys.h"

namespace glimmora::shortcut {
namespace {

constexpr std::uint32_t kNumLockKeysym = 0xff7f;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

std::vector<std::uint8_t> keycodesFor(xcb_key_symbols_t* symbols, std::uint32_t keysym) {
    std::vector<std::uint8_t> codes;
    XcbReply<xcb_keycode_t> list(xcb_key_symbols_get_keycode(symbols, keysym));
    for (const xcb_keycode_t* code = list.get(); code && *code != XCB_NO_SYMBOL; ++code) {
        codes.push_back(*code);
    }
    return codes;
}

}  // namespace

class X11ShortcutBinder::EventFilter final : public QAbstractNativeEventFilter {
public:
    explicit EventFilter(X11ShortcutBinder& owner) : owner_(owner) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        return owner_.handleEvent(message);
    }

private:
    X11ShortcutBinder& owner_;
};

X11ShortcutBinder::X11ShortcutBinder(std::shared_ptr<defaults::UserDefaults> defaults, std::string key,
                                     std::function<void()> action, QObject* parent)
    : ShortcutBinder(parent), defaults_(std::move(defaults)), key_(std::move(key)), action_(std::move(action)) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            connection_ = x11->connection();
        }
    }
    shortcut_ = storedShortcut(*defaults_, key_);
    // A recorder stores on the GUI thread; any other writer is followed from the GUI
    // thread too, since grabs and state belong to it.
    observation_ = defaults_->observe(key_, [this] {
        if (QThread::currentThread() == thread()) {
            reload();
        } else {
            QMetaObject::invokeMethod(this, [this] { reload(); }, Qt::QueuedConnection);
        }
    });
    if (!connection_) return;

    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_)); it.rem; xcb_screen_next(&it)) {
        roots_.push_back(it.data->root);
    }
    enableDetectableAutoRepeat();
    filter_ = std::make_unique<EventFilter>(*this);
    QCoreApplication::instance()->installNativeEventFilter(filter_.get());

    grab();
}

X11ShortcutBinder::~X11ShortcutBinder() {
    observation_.cancel();
    if (!connection_) return;
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(filter_.get());
    ungrab();
    xcb_flush(connection_);
}

void X11ShortcutBinder::pause() {
    if (pauses_++ == 0 && connection_) {
        ungrab();
        refused_ = false;
        emit registrationChanged();
    }
}

void X11ShortcutBinder::resume() {
    if (pauses_ == 0) return;
    if (--pauses_ == 0 && connection_) grab();
}

void X11ShortcutBinder::reload() {
    auto next = storedShortcut(*defaults_, key_);
    if (next == shortcut_) return;
    shortcut_ = std::move(next);
    if (connection_ && pauses_ == 0) {
        grab();
    } else {
        emit registrationChanged();
    }
}

void X11ShortcutBinder::scheduleRegrab() {
    if (regrabPending_) return;
    regrabPending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        regrabPending_ = false;
        if (pauses_ == 0) grab();
    }, Qt::QueuedConnection);
}

void X11ShortcutBinder::enableDetectableAutoRepeat() {
#if GLIMMORA_HAVE_XCB_XKB
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection_, &xcb_xkb_id);
    if (!xkb || !xkb->present) return;
    xkbFirstEvent_ = xkb->first_event;
    XcbReply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        connection_, xcb_xkb_use_extension(connection_, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!use || !use->supported) return;
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    XcbReply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
        connection_, xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
    detectableAutoRepeat_ = flags && (flags->value & flag);
#endif
}

std::uint16_t X11ShortcutBinder::numLockMask() const {
    constexpr std::uint16_t kFallback = XCB_MOD_MASK_2;
    KeySymbols symbols(xcb_key_symbols_alloc(connection_));
    if (!symbols) return kFallback;
    const auto numLockCodes = keycodesFor(symbols.get(), kNumLockKeysym);
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr));
    if (!mapping || numLockCodes.empty()) return kFallback;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            for (std::uint8_t numLock : numLockCodes) {
                if (code != 0 && code == numLock) return static_cast<std::uint16_t>(1u << modifier);
            }
        }
    }
    return kFallback;
}

void X11ShortcutBinder::grab() {
    ungrab();
    refused_ = false;
    noKey_ = false;
    keyDown_ = false;
    released_ = false;
    std::optional<std::uint32_t> keysym;
    if (shortcut_) keysym = keysymForQtKey((*shortcut_)[0].key());
    if (!keysym) {
        emit registrationChanged();
        return;
    }
    modifiers_ = x11ModifierMask((*shortcut_)[0].keyboardModifiers());
    ignoredModifiers_ = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLockMask());

    KeySymbols symbols(xcb_key_symbols_alloc(connection_));
    auto keycodes = symbols ? keycodesFor(symbols.get(), *keysym) : std::vector<std::uint8_t>{};
    // A layout without the letter (Cyrillic, Greek, ...): the key where a US keyboard has it.
    if (keycodes.empty()) {
        if (const auto code = usLayoutKeycode(*keysym)) keycodes.push_back(*code);
    }
    if (keycodes.empty()) {
        noKey_ = true;
        emit registrationChanged();
        return;
    }
    // The grab must hold whatever the state of CapsLock and NumLock, and X matches
    // modifiers exactly: one grab per combination of the two.
    const std::uint16_t numLock = static_cast<std::uint16_t>(ignoredModifiers_ & ~XCB_MOD_MASK_LOCK);
    const std::uint16_t extras[] = {0, XCB_MOD_MASK_LOCK, numLock,
                                    static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
    std::vector<std::pair<Grab, xcb_void_cookie_t>> pending;
    for (std::uint32_t root : roots_) {
        for (std::uint8_t keycode : keycodes) {
            for (std::uint16_t extra : extras) {
                const Grab g{root, keycode, static_cast<std::uint16_t>(modifiers_ | extra)};
                // Not owner events: every press comes to the root window, also while one of
                // our own windows has the focus.
                pending.emplace_back(g, xcb_grab_key_checked(connection_, 0, root, g.modifiers, keycode,
                                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
    }
    for (auto& [g, cookie] : pending) {
        XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
        if (error) {
            // BadAccess: another client holds this combination.
            refused_ = true;
        } else {
            grabs_.push_back(g);
        }
    }
    // Half a shortcut would fire or not depending on the lock keys; take all or nothing.
    if (refused_) ungrab();
    emit registrationChanged();
}

void X11ShortcutBinder::ungrab() {
    if (grabs_.empty()) return;
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(grabs_.size());
    for (const Grab& g : grabs_) {
        cookies.push_back(xcb_ungrab_key_checked(connection_, g.keycode, g.root, g.modifiers));
    }
    // Checked so that a failure is not reported to the toolkit as a stray error.
    for (xcb_void_cookie_t cookie : cookies) {
        XcbReply<xcb_generic_error_t> ignored(xcb_request_check(connection_, cookie));
    }
    grabs_.clear();
    keyDown_ = false;
}

bool X11ShortcutBinder::handleEvent(const void* xcbEvent) {
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        bool ours = false;
        for (const Grab& g : grabs_) {
            if (g.root == key->event && g.keycode == key->detail) ours = true;
        }
        if (!ours) return false;
        if (type == XCB_KEY_RELEASE) {
            keyDown_ = false;
            released_ = true;
            lastReleaseTime_ = key->time;
            return true;
        }
        const bool repeat = keyDown_ || (!detectableAutoRepeat_ && released_ && key->time == lastReleaseTime_);
        keyDown_ = true;
        // While the grab is active every key comes here; only the exact chord counts.
        const std::uint16_t state = static_cast<std::uint16_t>(key->state & 0xff & ~ignoredModifiers_);
        if (repeat || state != modifiers_) return true;
        QMetaObject::invokeMethod(this, [this] {
            if (action_) action_();
        }, Qt::QueuedConnection);
        // Qt goes on with the press: it takes its time as the latest user time, which the
        // window the action shows and its activation request then carry (window managers
        // that prevent focus stealing refuse an older one). A press on the root window
        // reaches no widget.
        return false;
    }
    if (type == XCB_MAPPING_NOTIFY) {
        const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        if (mapping->request != XCB_MAPPING_POINTER) scheduleRegrab();
        return false;
    }
#if GLIMMORA_HAVE_XCB_XKB
    if (xkbFirstEvent_ != 0 && type == xkbFirstEvent_) {
        // The second byte of every XKB event names its kind.
        const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(event)[1];
        if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) scheduleRegrab();
        return false;
    }
#endif
    return false;
}

}  // namespace glimmora::shortcut
