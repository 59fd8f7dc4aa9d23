#pragma once
#include <filesystem>
#include <optional>

// The one answer to "where is home" and the XDG base folders built on it.
namespace glimmora::files {

// $HOME when it is an absolute path, else the password database's entry (looked up
// thread-safely) when that is absolute; absent when neither is.
std::optional<std::filesystem::path> homeDirectory();

// Each is its XDG variable when that is an absolute path (relative values are invalid and
// ignored), else the default under the home folder; absent without a home folder.
std::optional<std::filesystem::path> configHome();  // ~/.config
std::optional<std::filesystem::path> cacheHome();   // ~/.cache
std::optional<std::filesystem::path> stateHome();   // ~/.local/state
std::optional<std::filesystem::path> dataHome();    // ~/.local/share

// configHome()/glimmora (under "/" without a home folder): where the application keeps its
// preference files.
std::filesystem::path glimmoraConfigDirectory();

}  // namespace glimmora::files
