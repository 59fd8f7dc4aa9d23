#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace glimmora::base64 {

// Standard Base64 (RFC 4648 alphabet, '=' fill, no line breaks). Bytes travel in
// std::string.
std::string encode(std::string_view bytes);
// Strict: absent on any character outside the alphabet, bad fill or a bad length.
std::optional<std::string> decode(std::string_view text);

}  // namespace glimmora::base64
