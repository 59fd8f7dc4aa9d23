/*
 * Plays both ends of an X drag and drop with client messages, and moves the dropped text through a
 * selection. The source claims the selection, sends enter and position, and sends drop once a
 * status accepts. The target answers drop by asking the selection owner for the text, reads it
 * from a property on its own window and then reports finished. Both loops take events off their
 * connection and discard those they have no use for, so the two ends need separate connections.
 * drop() blocks while it waits, so an XdndTarget must be pumped from elsewhere meanwhile.
 */
#include "tests/e2e/XdndPeers.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace glimmora::traytest {

namespace {

constexpr std::uint32_t kVersion = 5;

// xcb hands out replies and events as malloc'd blocks that the caller must free. A null pointer is
// fine here: unique_ptr does not call its deleter for it.
template <class T>
std::unique_ptr<T, decltype(&std::free)> own(T* raw) {
    return {raw, &std::free};
}

// Waits for the server's reply. The 0 for only_if_exists makes the server create an atom that does
// not exist yet; a failed request gives XCB_ATOM_NONE.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    auto r = own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                       nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// With an empty event mask the server delivers the event to the client that created the window,
// whatever events that client selected. The flush matters because the callers go on to poll, which
// does not push out buffered requests.
void sendClientMessage(xcb_connection_t* c, xcb_window_t to, xcb_atom_t type, const std::uint32_t (&data)[5]) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = to;
    event.type = type;
    for (int i = 0; i < 5; ++i) event.data.data32[i] = data[i];
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

xcb_window_t makeWindow(xcb_connection_t* c, int x, int y, int width, int height, std::uint32_t events) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // The values must stand in the order of their mask bits: back pixel before event mask.
    const std::uint32_t values[] = {screen->white_pixel, events};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    return window;
}

}  // namespace

XdndAtoms::XdndAtoms(xcb_connection_t* c)
    : aware(intern(c, "XdndAware")),
      enter(intern(c, "XdndEnter")),
      position(intern(c, "XdndPosition")),
      status(intern(c, "XdndStatus")),
      leave(intern(c, "XdndLeave")),
      drop(intern(c, "XdndDrop")),
      finished(intern(c, "XdndFinished")),
      selection(intern(c, "XdndSelection")),
      actionCopy(intern(c, "XdndActionCopy")),
      actionLink(intern(c, "XdndActionLink")),
      uriList(intern(c, "text/uri-list")),
      targets(intern(c, "TARGETS")),
      property(intern(c, "GLIMMORA_TEST_DROP")),
      typeAtom(XCB_ATOM_ATOM) {}

// This window is never mapped. It exists to own the selection and to be the address the target
// replies to.
XdndSource::XdndSource(xcb_connection_t* connection) : connection_(connection), atoms_(connection) {
    window_ = makeWindow(connection_, -10, -10, 1, 1, XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_flush(connection_);
}

// The connection is borrowed and must outlive this object; only the window is destroyed.
XdndSource::~XdndSource() {
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
}

// Puts the source window in the first data word of each message, where the target finds whom to
// answer.
void XdndSource::send(xcb_window_t target, xcb_atom_t type, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3,
                      std::uint32_t d4) {
    sendClientMessage(connection_, target, type, {window_, d1, d2, d3, d4});
}

// Writes the data into the requestor's property first and notifies second, because the requestor
// reads the property as soon as the notice arrives.
void XdndSource::answerSelectionRequest(const xcb_selection_request_event_t& request) {
    xcb_selection_notify_event_t reply;
    std::memset(&reply, 0, sizeof reply);
    reply.response_type = XCB_SELECTION_NOTIFY;
    reply.time = request.time;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    // Older requestors may name no property; the convention is then to use the target atom as the
    // property name.
    reply.property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    if (request.target == atoms_.uriList) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, reply.property, atoms_.uriList, 8,
                            static_cast<std::uint32_t>(data_.size()), data_.data());
    } else if (request.target == atoms_.targets) {
        const xcb_atom_t offered[] = {atoms_.targets, atoms_.uriList};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, reply.property, XCB_ATOM_ATOM, 32,
                            2, offered);
    } else {
        // A notice without a property tells the requestor that this format is refused.
        reply.property = XCB_ATOM_NONE;
    }
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&reply));
    xcb_flush(connection_);
}

// One deadline covers the whole exchange. A refusal, a finished message without its success bit
// and a timeout all return false.
bool XdndSource::drop(xcb_window_t target, int x, int y, const std::string& uriList, std::chrono::milliseconds bound) {
    data_ = uriList;
    // The text and the ownership must be in place before enter goes out, since the target may ask
    // for the data from then on.
    xcb_set_selection_owner(connection_, window_, atoms_.selection, XCB_CURRENT_TIME);
    // Packs the root position as x in the high and y in the low 16 bits: (300, 200) becomes
    // 0x012C00C8. The mask keeps the sign bits of a negative y out of x.
    const std::uint32_t where = (static_cast<std::uint32_t>(x) << 16) | static_cast<std::uint32_t>(y & 0xffff);
    // The protocol version goes in the top byte, so 5 becomes 0x05000000. The clear lowest bit
    // says that the three type slots hold the full list; two of them are empty here.
    send(target, atoms_.enter, kVersion << 24, atoms_.uriList, XCB_ATOM_NONE, XCB_ATOM_NONE);
    send(target, atoms_.position, 0, where, XCB_CURRENT_TIME, atoms_.actionCopy);

    // The stage makes a second status harmless, as it cannot trigger another drop, and ignores a
    // finished message that comes before the drop was sent.
    enum class Stage { waitingForStatus, dropped } stage = Stage::waitingForStatus;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        auto event = own(xcb_poll_for_event(connection_));
        if (!event) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // The top bit marks events made with SendEvent, as client messages are. Without the mask a
        // client message would arrive as 161 instead of 33 and match nothing.
        const auto type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            answerSelectionRequest(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
        } else if (type == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event.get());
            if (message->type == atoms_.status && stage == Stage::waitingForStatus) {
                const bool accepted = (message->data.data32[1] & 1) != 0;
                acceptedAction_ = message->data.data32[4];
                if (!accepted) {
                    // A refused drag ends with leave instead of drop, so the target can forget it.
                    send(target, atoms_.leave, 0, 0, 0, 0);
                    return false;
                }
                send(target, atoms_.drop, 0, XCB_CURRENT_TIME, 0, 0);
                stage = Stage::dropped;
            } else if (message->type == atoms_.finished && stage == Stage::dropped) {
                return (message->data.data32[1] & 1) != 0;
            }
        }
    }
    return false;
}

XdndTarget::XdndTarget(xcb_connection_t* connection, int x, int y, int width, int height)
    : connection_(connection), atoms_(connection) {
    window_ = makeWindow(connection_, x, y, width, height, XCB_EVENT_MASK_PROPERTY_CHANGE);
    const std::uint32_t version = kVersion;
    // Sources look for this property to learn whether a window takes drops and up to which
    // version. It is set before the window is mapped.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms_.aware, XCB_ATOM_ATOM, 32, 1, &version);
    const char title[] = "drop target";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    // Where it was asked to be, away from the search window: without a position the user
    // gave, some window managers place a new window in the middle of the screen, under the
    // search window, which stays above everything else.
    constexpr std::uint32_t kUserPosition = 1;
    constexpr std::uint32_t kUserSize = 2;
    // The flags come to 3, which marks both position and size as given by the user. Words 1 to 4
    // hold the geometry and the other 13 stay zero.
    std::uint32_t sizeHints[18] = {kUserPosition | kUserSize, static_cast<std::uint32_t>(x),
                                   static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(width),
                                   static_cast<std::uint32_t>(height)};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, 18, sizeHints);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
}

XdndTarget::~XdndTarget() {
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
}

// Runs for the full bound even if the drop completes early. The progress lives in members, so an
// exchange can span several calls.
void XdndTarget::pump(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        auto event = own(xcb_poll_for_event(connection_));
        if (!event) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        handle(event.get());
    }
}

// source_ is refreshed from each message of the exchange, because the selection notice that ends
// it does not carry the source window.
void XdndTarget::handle(xcb_generic_event_t* event) {
    const auto type = event->response_type & 0x7f;
    if (type == XCB_CLIENT_MESSAGE) {
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->window != window_) return;
        if (message->type == atoms_.enter) {
            entered_ = true;
            source_ = message->data.data32[0];
        } else if (message->type == atoms_.position) {
            source_ = message->data.data32[0];
            // Accepted anywhere in the window, as a copy.
            sendClientMessage(connection_, source_, atoms_.status, {window_, 1u | 2u, 0, 0, atoms_.actionCopy});
        } else if (message->type == atoms_.drop) {
            source_ = message->data.data32[0];
            // Only starts the transfer: the text comes later as a selection notice, and finished
            // waits for that. The timestamp is the one the drop message carried.
            xcb_convert_selection(connection_, window_, atoms_.selection, atoms_.uriList, atoms_.property,
                                  message->data.data32[2]);
            xcb_flush(connection_);
        }
    } else if (type == XCB_SELECTION_NOTIFY) {
        auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        std::string text;
        if (notify->property != XCB_ATOM_NONE) {
            // Deletes the property once it is read to its end. The length counts four-byte units,
            // so at most 262144 bytes are taken.
            auto r = own(xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 1, window_, notify->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536),
                nullptr));
            if (r) text.assign(static_cast<const char*>(xcb_get_property_value(r.get())),
                               static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
        }
        // Set even when the owner refused, then to an empty string, so a value here means that the
        // selection was answered, not that text came.
        dropped_ = text;
        sendClientMessage(connection_, source_, atoms_.finished, {window_, notify->property != XCB_ATOM_NONE ? 1u : 0u,
                                                                 atoms_.actionCopy, 0, 0});
    }
}

}  // namespace glimmora::traytest
