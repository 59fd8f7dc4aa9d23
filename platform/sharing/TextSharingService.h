#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmora::sharing {

// One way of handing a piece of text (not a file) to another program, such as a
// recommendation to send to a friend.
struct TextSharingService {
    std::string id;
    std::string title;
    std::string iconName;
    // The argument vector that shares text; argument 0 is the program.
    std::function<std::vector<std::string>(std::string_view text)> arguments;
    // Shares text in this process instead (such as putting it on the clipboard); when set,
    // arguments is not used.
    std::function<bool(std::string_view text)> action;

    // Starts the service for text, detached from us. False when it could not be started.
    bool perform(std::string_view text) const;

    bool operator==(const TextSharingService& other) const {
        return id == other.id && title == other.title && iconName == other.iconName;
    }
};

// The desktop's services for text: "Email", a new message with the text as its body through
// xdg-email, when xdg-email is on PATH. Thread-safe.
std::vector<TextSharingService> textSharingServices();

}  // namespace glimmora::sharing
