#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace glimmora::json {

// The writer conventions of every JSON file Glimmora writes: compact (no spaces or line
// breaks), forward slashes escaped as "\/", characters beyond ASCII written unescaped as
// UTF-8. Invalid UTF-8 (Linux file names are bytes) is replaced by U+FFFD rather than
// failing, so one odd name cannot stop a whole document from being written.

// Appends s as a JSON string literal, quotes included.
void appendString(std::string& out, std::string_view s);

// The whole value in the conventions above.
std::string dump(const nlohmann::json& value);

}  // namespace glimmora::json
