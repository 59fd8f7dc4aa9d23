#pragma once
// The tagged JSON form of values in the defaults file (described in UserDefaults.h).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/defaults/DefaultsValue.h"

namespace glimmora::defaults::fileformat {

nlohmann::json encode(const Value& value);
// Absent when the entry's type is unknown or its value does not fit the type (also
// anywhere inside an array or dictionary).
std::optional<Value> decode(const nlohmann::json& entry);

// Standard Base64 (RFC 4648 alphabet, '=' fill, no line breaks).
std::string encodeBase64(std::string_view bytes);
// Strict: absent on any character outside the alphabet, bad fill or a bad length.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace glimmora::defaults::fileformat
