#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace glimmora::base64 {

// The one Base64 codec (bookmarks in the saved folder list, data in the defaults file).
// Standard Base64 (RFC 4648 alphabet, '=' fill, no line breaks). Bytes travel in
// std::string.
std::string encode(std::string_view bytes);
// Strict: absent on any character outside the alphabet, bad fill, a bad length or
// non-zero bits below the last whole byte (so each text has one decoding).
std::optional<std::string> decode(std::string_view text);

}  // namespace glimmora::base64
