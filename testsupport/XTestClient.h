#pragma once
// A connection of a test's own to the X server of DISPLAY: it types through XTEST, holds key
// grabs and changes the keymap as another client of the same session would. Needs xcb,
// xcb-keysyms and xcb-xtest.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace glimmora::testsupport {

// Replies of xcb are malloc'ed: freed with std::free.
template <class T>
using XReply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
XReply<T> xReply(T* raw) {
    return XReply<T>(raw, &std::free);
}

class XTestClient {
public:
    XTestClient() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    ~XTestClient() {
        if (symbols_) xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    // False without a display in DISPLAY or when it does not answer.
    bool connected() const { return xcb_connection_has_error(connection_) == 0; }
    xcb_connection_t* connection() const { return connection_; }

    // The first keycode that produces keysym in the current keymap; 0 when none does.
    std::uint8_t keycode(xcb_keysym_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        const std::uint8_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    // type is XCB_KEY_PRESS or XCB_KEY_RELEASE.
    void key(std::uint8_t type, xcb_keysym_t keysym) { keyByCode(type, keycode(keysym)); }
    void keyByCode(std::uint8_t type, std::uint8_t code) {
        xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void press(xcb_keysym_t keysym) { key(XCB_KEY_PRESS, keysym); }
    void release(xcb_keysym_t keysym) { key(XCB_KEY_RELEASE, keysym); }
    void tap(xcb_keysym_t keysym) {
        press(keysym);
        release(keysym);
        sync();
    }
    // The modifiers held, the letter pressed and released, the modifiers let go in reverse.
    void chord(std::initializer_list<xcb_keysym_t> modifiers, xcb_keysym_t letter) {
        for (auto modifier : modifiers) press(modifier);
        press(letter);
        release(letter);
        for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) release(*it);
        sync();
    }
    // Lower-case letters only: each is its own keysym.
    void type(const std::string& text) {
        for (char c : text) tap(static_cast<xcb_keysym_t>(static_cast<unsigned char>(c)));
    }

    // A passive grab of keysym with modifiers on the root window; false when another client
    // holds it already.
    bool grabKey(xcb_keysym_t keysym, std::uint16_t modifiers) {
        auto cookie = xcb_grab_key_checked(connection_, 0, root_, modifiers, keycode(keysym), XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        std::free(error);
        return error == nullptr;
    }

    // A keycode that produces nothing in the current keymap (0 if there is none), and the
    // number of keysyms a keycode has.
    std::pair<std::uint8_t, std::uint8_t> unusedKeycode() {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto mapping = xReply(xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr));
        if (!mapping) return {0, 0};
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int per = mapping->keysyms_per_keycode;
        for (int i = count - 1; i >= 0; --i) {
            bool empty = true;
            for (int j = 0; j < per; ++j) empty = empty && syms[i * per + j] == 0;
            if (empty) return {static_cast<std::uint8_t>(setup->min_keycode + i), static_cast<std::uint8_t>(per)};
        }
        return {0, 0};
    }
    void mapKeycode(std::uint8_t code, std::uint8_t perKeycode, xcb_keysym_t keysym) {
        std::vector<xcb_keysym_t> syms(perKeycode, 0);
        syms[0] = keysym;
        xcb_change_keyboard_mapping(connection_, 1, code, perKeycode, syms.data());
        sync();
    }

    // The pointer to (x, y) on the screen, and the first button down or up.
    void movePointer(int x, int y) {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                            static_cast<std::int16_t>(y), 0);
        sync();
    }
    void button(bool press) {
        xcb_test_fake_input(connection_, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        sync();
    }

    // Waits until the server has handled everything sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

protected:
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
    xcb_key_symbols_t* symbols_ = nullptr;
};

}  // namespace glimmora::testsupport
