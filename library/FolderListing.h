#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/NewScreenShot.h"

namespace glimmora {

// Which entries of a watched folder count as screenshots: not hidden, and a lower-cased
// name ending in ".png", ".jpg", ".jpeg", ".gif" or ".pdf". The entry's type is not looked at.
bool isImageFileName(std::string_view name);

// Full paths of the screenshot entries directly inside folder, in the order the file
// system lists them; empty when the folder cannot be read.
std::vector<std::string> listImageFiles(const std::string& folder);

// The record of one entry from its own attributes (a link is not followed); absent when
// they cannot be read. Linux file systems do not all keep a birth time: without one the
// creation date is the modification date.
std::optional<NewScreenShot> makeScreenshot(const std::string& path);

// Records of the paths that have attributes, newest modification first; files of equal
// modification time keep their listing order.
std::vector<NewScreenShot> makeScreenshots(const std::vector<std::string>& paths);

}  // namespace glimmora
