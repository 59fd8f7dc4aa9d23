#pragma once
// The XDG autostart entry that starts Glimmora when the user logs in.
#include <filesystem>
#include <string>
#include <string_view>

namespace glimmora::autostart {

// One argument of a desktop entry's Exec key, as it must appear in the file: always in
// double quotes, with `"`, `` ` ``, `$` and `\` escaped by a backslash inside the quotes,
// then the string-value escapes applied on top (so a backslash in the argument becomes
// four in the file and a `$` becomes `\\$`), and every `%` doubled so that no field code
// is seen in it.
std::string quoteExecArgument(std::string_view argument);

// The whole entry that launches executable at login.
std::string autostartEntryText(const std::filesystem::path& executable);

// configFolder/autostart/glimmora.desktop.
std::filesystem::path autostartEntryPath(const std::filesystem::path& configFolder);

// The running program's own file (/proc/self/exe); empty when it cannot be read.
std::filesystem::path currentExecutable();

}  // namespace glimmora::autostart
