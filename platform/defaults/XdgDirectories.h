#pragma once
#include <filesystem>

namespace glimmora::defaults {

// The user's home folder: $HOME, else the password database's entry.
std::filesystem::path homeDirectory();
// $XDG_CONFIG_HOME when it is an absolute path, else home/.config.
std::filesystem::path configHome();
// configHome()/glimmora: where the application keeps its preference files.
std::filesystem::path glimmoraConfigDirectory();
// glimmoraConfigDirectory()/defaults.json: the file behind UserDefaults::standard().
std::filesystem::path defaultsFilePath();

}  // namespace glimmora::defaults
