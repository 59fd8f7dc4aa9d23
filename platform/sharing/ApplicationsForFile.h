#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sharing/DesktopEntry.h"
#include "platform/sharing/SharingService.h"

namespace glimmora::sharing {

// The XDG base directories and desktop names that decide which applications are installed
// and which of them open a type.
struct XdgLocations {
    std::filesystem::path dataHome;                 // $XDG_DATA_HOME, default ~/.local/share
    std::vector<std::filesystem::path> dataDirs;    // $XDG_DATA_DIRS, default /usr/local/share:/usr/share
    std::filesystem::path configHome;               // $XDG_CONFIG_HOME, default ~/.config
    std::vector<std::filesystem::path> configDirs;  // $XDG_CONFIG_DIRS, default /etc/xdg
    std::vector<std::string> currentDesktops;       // $XDG_CURRENT_DESKTOP, ':' separated
    std::string locale;                             // messages locale for Name[...]

    static XdgLocations fromEnvironment();
};

// The MIME type of the kinds of file a watched folder holds, by extension (any case);
// empty for anything else.
std::string mimeTypeForFile(const std::filesystem::path& file);

// Desktop-file ids of the applications that open mimeType, as a file manager's "Open With"
// lists them: the default application first, then the other associated ones, no id twice.
// Only entries that can be launched here are listed: installed, not hidden, shown on the
// current desktop and in menus, not needing a terminal, with a usable Exec and TryExec.
std::vector<std::string> applicationIdsForMimeType(std::string_view mimeType, const XdgLocations& locations);

// The installed, launchable entry with the given desktop-file id, from the most important
// data directory that has one.
std::optional<DesktopEntry> findApplication(std::string_view id, const XdgLocations& locations);

// The applications for file's type as sharing services (id, Name, Icon, Exec).
SharingServices applicationsForFile(const std::filesystem::path& file, const XdgLocations& locations);

// "Email": the mail composer with the file attached, through xdg-email; empty when
// xdg-email is not on PATH.
std::optional<SharingService> emailService();

// The executable that PATH lookup finds for program (an absolute or relative path is
// checked as it stands); empty when there is none.
std::optional<std::filesystem::path> findExecutable(std::string_view program);

}  // namespace glimmora::sharing
