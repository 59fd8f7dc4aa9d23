#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace glimmora::files {

// The bytes of a whole file; absent when it cannot be opened or a read fails.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

}  // namespace glimmora::files
