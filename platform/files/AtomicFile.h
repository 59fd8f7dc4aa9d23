#pragma once
#include <filesystem>
#include <string_view>

namespace glimmora::files {

// The one atomic file writer. Replaces file with contents so that a crash at any moment leaves either the old or the
// new contents: a temporary file in the same folder (which is created when missing) is
// written, flushed to disk and renamed over file, and the folder entry is flushed too.
// The new file is readable by its owner only. On failure file is untouched, nothing is
// left behind and false is returned.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

}  // namespace glimmora::files
