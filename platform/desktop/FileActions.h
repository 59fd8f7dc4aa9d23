#pragma once
// What can be done with a file through the desktop: open it with the default
// application, show it in the file manager, put it on the clipboard. Main thread only.
// Failures are ignored: the desktop reports them itself, if at all.
#include <filesystem>
#include <functional>
#include <memory>

class QMimeData;

namespace glimmora::desktop {

// Opens the file with the desktop's default application.
void openFile(const std::filesystem::path& file);
// Shows the file selected in the file manager (org.freedesktop.FileManager1), or opens
// its folder when the bus answers with an error (no file manager) or there is no session
// bus. Returns at once: the answer is awaited on the event loop, however slowly the file
// manager starts. openFolder opens the folder instead; empty: the desktop's default.
void revealFile(const std::filesystem::path& file,
                          std::function<void(const std::filesystem::path& folder)> openFolder = {});
// Replaces the clipboard with the file, as file managers copy files.
void copyFile(const std::filesystem::path& file);

// The clipboard contents for one file: its URL (text/uri-list), the GNOME file managers'
// "x-special/gnome-copied-files" with "copy", and its path as plain text (what a terminal
// or an editor pastes).
std::unique_ptr<QMimeData> fileMimeData(const std::filesystem::path& file);

}  // namespace glimmora::desktop
