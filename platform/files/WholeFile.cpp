/*
 * Reads files whole and moves or copies a damaged one out of the way. readWholeFile reports only
 * success or failure, while readStoredFile also tells a missing file from one that is not regular
 * or cannot be read. Both helpers that set a file aside take their target from freeDamagedName, so
 * it lies in the same folder as the file.
 */
#include "platform/files/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>

namespace glimmora::files {

namespace fs = std::filesystem;

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::string out;
    char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) out.append(chunk, got);
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart,
    // and a partial read must not pass for the whole file.
    if (std::ferror(file.get()) != 0) return std::nullopt;
    return out;
}

StoredFileRead readStoredFile(const fs::path& path) {
    StoredFileRead result;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        struct stat info {};
        // errno is tested first, before lstat can overwrite it. A dangling link also fails to open
        // with ENOENT, but lstat finds the link itself, so it ends up as failed and not as
        // missing.
        if (errno == ENOENT && ::lstat(path.c_str(), &info) != 0) {
            result.status = StoredFileRead::Status::missing;
        } else if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            result.status = StoredFileRead::Status::notRegular;
        } else {
            result.status = StoredFileRead::Status::failed;
        }
        return result;
    }
    struct stat info {};
    // Asked of the open descriptor, so the answer is about the very file that is read below.
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        result.status = StoredFileRead::Status::failed;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        result.status = StoredFileRead::Status::notRegular;
        return result;
    }
    // The size is only a hint for the allocation; the loop reads to the end, so a file that grows
    // meanwhile is not cut at this size.
    if (info.st_size > 0) result.bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            // A failed result carries no partial contents.
            result.bytes.clear();
            result.status = StoredFileRead::Status::failed;
            return result;
        }
        if (got == 0) break;
        result.bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    result.status = StoredFileRead::Status::read;
    return result;
}

namespace {

fs::path freeDamagedName(const fs::path& file) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string base = file.string() + ".damaged-" + std::to_string(seconds);
    std::error_code error;
    fs::path target = base;
    // symlink_status does not follow links, so a dangling link counts as a taken name. Within the
    // same second the names run on: the plain one, then "-2", then "-3".
    for (int attempt = 2; fs::symlink_status(target, error).type() != fs::file_type::not_found; ++attempt) {
        target = base + "-" + std::to_string(attempt);
    }
    return target;
}

}  // namespace

std::optional<fs::path> moveAside(const fs::path& file) {
    const fs::path target = freeDamagedName(file);
    // A rename inside one folder moves the file without copying its contents; afterwards the old
    // name is free.
    if (::rename(file.c_str(), target.c_str()) != 0) return std::nullopt;
    return target;
}

std::optional<fs::path> copyAside(const fs::path& file) {
    const fs::path target = freeDamagedName(file);
    std::error_code error;
    // Unlike moveAside this leaves the file in place. With copy_options::none an existing target
    // is an error and is not overwritten.
    if (!fs::copy_file(file, target, fs::copy_options::none, error) || error) return std::nullopt;
    return target;
}

}  // namespace glimmora::files
