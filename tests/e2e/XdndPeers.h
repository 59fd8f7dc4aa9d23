#pragma once
// The two ends of a drag and drop over X (the XDND protocol, version 5), played by the test
// itself: a source that drops a list of URLs on a window, and a target window that accepts
// a list of URLs and keeps what was dropped. Both work on the test's own connection and
// answer the other side only while the test pumps them.
#include <chrono>
#include <optional>
#include <string>

#include <xcb/xcb.h>

namespace glimmora::traytest {

class XdndAtoms {
public:
    explicit XdndAtoms(xcb_connection_t* connection);
    xcb_atom_t aware, enter, position, status, leave, drop, finished, selection, actionCopy, actionLink, uriList,
        targets, property, typeAtom;
};

// Drops uriList ("file:///a/b\r\n") on target at the root position (x, y).
class XdndSource {
public:
    explicit XdndSource(xcb_connection_t* connection);
    ~XdndSource();
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    // Runs the whole exchange; true when the target accepted the data and said it finished.
    bool drop(xcb_window_t target, int x, int y, const std::string& uriList, std::chrono::milliseconds bound);
    // The action the target's last status named.
    xcb_atom_t acceptedAction() const { return acceptedAction_; }

private:
    void send(xcb_window_t target, xcb_atom_t type, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3,
              std::uint32_t d4);
    void answerSelectionRequest(const xcb_selection_request_event_t& request);

    xcb_connection_t* connection_;
    XdndAtoms atoms_;
    xcb_window_t window_ = XCB_NONE;
    std::string data_;
    xcb_atom_t acceptedAction_ = XCB_ATOM_NONE;
};

// A mapped top-level window that accepts text/uri-list drops.
class XdndTarget {
public:
    XdndTarget(xcb_connection_t* connection, int x, int y, int width, int height);
    ~XdndTarget();
    XdndTarget(const XdndTarget&) = delete;
    XdndTarget& operator=(const XdndTarget&) = delete;

    xcb_window_t window() const { return window_; }
    // Handles what arrived, for up to bound.
    void pump(std::chrono::milliseconds bound);
    // The text of the drop, once it has been read.
    const std::optional<std::string>& dropped() const { return dropped_; }
    bool entered() const { return entered_; }

private:
    void handle(xcb_generic_event_t* event);

    xcb_connection_t* connection_;
    XdndAtoms atoms_;
    xcb_window_t window_ = XCB_NONE;
    xcb_window_t source_ = XCB_NONE;
    bool entered_ = false;
    std::optional<std::string> dropped_;
};

}  // namespace glimmora::traytest
