#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace glimmora::sharing {

// One way of handing a file to another program: a desktop application registered for the
// file's type, or the mail composer.
struct SharingService {
    // The desktop-file id ("org.gnome.eog.desktop", subfolders joined with "-") or "email".
    std::string id;
    // What the menu shows, already in the user's language where the entry has it.
    std::string title;
    // An icon-theme name or an absolute file path, as the entry gives it; may be empty.
    std::string iconName;
    // The argument vector that shares `file` with this service; argument 0 is the program.
    std::function<std::vector<std::string>(const std::filesystem::path& file)> arguments;

    // Starts the service for file, detached from us. False when it could not be started.
    bool perform(const std::filesystem::path& file) const;

    // Services compare by what identifies them, not by their argument builder.
    bool operator==(const SharingService& other) const {
        return id == other.id && title == other.title && iconName == other.iconName;
    }
};

using SharingServices = std::vector<SharingService>;

}  // namespace glimmora::sharing
