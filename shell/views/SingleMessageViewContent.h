#pragma once
#include <string>

namespace glimmora {

// What the empty-state message over the results grid says.
struct SingleMessageViewContent {
    std::string title;
    bool operator==(const SingleMessageViewContent&) const = default;
};

}  // namespace glimmora
