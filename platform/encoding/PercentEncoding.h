#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace glimmora {

// The one encoder and decoder of folder paths in URL text. Every Directory path is made
// and read through these two, so a folder saved yesterday compares equal to the same
// folder added today.

// Percent-encodes every byte outside the URL path-allowed set (letters, digits and
// !$&'()*+,-./:;=@_~) as %XX with upper-case hex digits.
std::string percentEncodePath(std::string_view path);

// Decodes %XX escapes; absent on a malformed escape or when the result is not UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

// Decodes %XX escapes to bytes, whatever they are (a Linux file name need not be UTF-8);
// absent only on a malformed escape.
std::optional<std::string> percentDecodeBytes(std::string_view text);

}  // namespace glimmora
