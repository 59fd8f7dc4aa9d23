#pragma once
#include <unistd.h>

#include <string_view>

namespace glimmora::files {

// An open descriptor closed when it goes out of scope (-1: none).
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset() { close(); }
    // True when the descriptor was closed cleanly (a failed close can mean lost writes).
    bool close() {
        if (fd_ < 0) return true;
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Writes all of the bytes, again after interruptions; false on any failure.
bool writeAll(int fd, std::string_view bytes);

}  // namespace glimmora::files
