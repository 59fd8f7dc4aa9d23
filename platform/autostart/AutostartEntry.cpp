/*
 * Produces the text of a desktop entry that launches a program at login, the path where that entry
 * belongs and the path of the running program. Nothing is written to disk here; callers do that
 * with the returned strings and paths. The program's path is escaped in layers, quoting first and
 * the string-value escapes over it, because a reader peels them off from the outside in.
 */
#include "platform/autostart/AutostartEntry.h"

#include <system_error>

namespace glimmora::autostart {

namespace {

// Inside double quotes only these four keep a meaning to the launcher's word splitting.
std::string escapeForQuotes(std::string_view argument) {
    std::string out;
    out.reserve(argument.size() + 8);
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

// The escapes every string value of a desktop entry goes through; readers undo them
// before they unquote the Exec arguments.
std::string escapeStringValue(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out.push_back(c); break;
        }
    }
    return out;
}

std::string doublePercent(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        out.push_back(c);
        if (c == '%') {
            out.push_back('%');
        }
    }
    return out;
}

}  // namespace

std::string quoteExecArgument(std::string_view argument) {
    // The outer quotes are added after the inner escaping, which would otherwise escape them as
    // well. For example, a$b becomes "a\$b" after quoting and "a\\$b" after the value escapes.
    return doublePercent(escapeStringValue("\"" + escapeForQuotes(argument) + "\""));
}

std::string autostartEntryText(const std::filesystem::path& executable) {
    std::string text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Glimmora\n";
    text += "Comment=Search your screenshots by the text in them\n";
    text += "Exec=" + quoteExecArgument(executable.string()) + "\n";
    text += "Icon=glimmora\n";
    text += "Terminal=false\n";
    text += "StartupNotify=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

std::filesystem::path autostartEntryPath(const std::filesystem::path& configFolder) {
    return configFolder / "autostart" / "glimmora.desktop";
}

std::filesystem::path currentExecutable() {
    std::error_code error;
    // The error_code overload keeps a failed read from throwing. The empty path returned instead
    // is what enableStartAtLogin takes as a reason to write nothing.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return exe;
}

}  // namespace glimmora::autostart
