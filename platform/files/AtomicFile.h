#pragma once
#include <filesystem>
#include <cstddef>
#include <string>
#include <string_view>

namespace glimmora::files {

// The one atomic file writer. Replaces file with contents so that a crash at any moment leaves either the old or the
// new contents: a temporary file in the same folder (which is created when missing) is
// written, flushed to disk and renamed over file, and the folder entry is flushed too.
// The new file is readable by its owner only. On failure file is untouched, nothing is
// left behind and false is returned.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

// The name every temporary of writeFileAtomically(file, ...) starts with: ".<name>.tmp-".
std::string temporaryPrefix(const std::filesystem::path& file);

// Removes the temporaries of file that a writer killed mid-write left in its folder; one
// that a live writer still holds is left alone. Returns how many were removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& file);

}  // namespace glimmora::files
