#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace glimmora::files {

// The bytes of a file that is (or a link resolves to) a regular file of at most maxBytes.
// The file is opened without blocking and checked on the open descriptor, so a FIFO, a
// device or a socket named like an image is refused at once instead of waiting for a
// writer, and nothing can swap it between the check and the read. Absent for anything
// else: missing, unreadable, not regular, too large, or a read that fails.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

// The first up to count bytes of such a file; absent when it is not one.
std::optional<std::string> readRegularFilePrefix(const std::filesystem::path& file, std::size_t count);

}  // namespace glimmora::files
