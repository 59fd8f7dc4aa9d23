#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace glimmora::files {

// The bytes of a whole file; absent when it cannot be opened or a read fails.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

// What a stored file turned out to be when it was read.
struct StoredFileRead {
    enum class Status {
        read,        // a regular file, all of it in bytes
        missing,     // nothing there
        notRegular,  // a folder, a FIFO, a device, a socket (or a link to one): never read
        failed,      // there, but it could not be opened or read (permissions, I/O)
    };
    Status status = Status::missing;
    std::string bytes;
};

// Reads a file the application keeps (settings, caches) without ever blocking on it:
// it is opened without waiting for a writer, and only a regular file is read.
StoredFileRead readStoredFile(const std::filesystem::path& file);

// Moves what stands at file to "<file>.damaged-<unix time>" (with "-2", "-3"... when that
// is taken), so the next write does not destroy what the person may still want back.
// Returns where it went; absent when it could not be moved.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file);

// Keeps a copy of the regular file at file as "<file>.damaged-<unix time>" and leaves
// the file itself in place. Returns the copy's path; absent when no copy could be made.
std::optional<std::filesystem::path> copyAside(const std::filesystem::path& file);

}  // namespace glimmora::files
