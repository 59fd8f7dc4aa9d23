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

}  // namespace glimmora::defaults::fileformat
