#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/FileDescriptor.h"

namespace glimmora::files {

namespace {

// Reads up to limit bytes; absent when the file is not regular, or when wholeFile is asked
// for and the file holds more than limit bytes. One byte more than the size is asked for so
// that a file growing while it is read is not cut at its old size.
std::optional<std::string> readUpTo(const std::filesystem::path& file, std::size_t limit, bool wholeFile) {
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (wholeFile && static_cast<unsigned long long>(status.st_size) > limit) return std::nullopt;
    std::string bytes;
    bytes.resize(std::min<std::size_t>(limit, static_cast<std::size_t>(status.st_size) + 1));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace

std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
    return readUpTo(file, maxBytes, true);
}

std::optional<std::string> readRegularFilePrefix(const std::filesystem::path& file, std::size_t count) {
    return readUpTo(file, count, false);
}

}  // namespace glimmora::files
