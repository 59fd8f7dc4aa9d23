/*
 * Points descriptor 2 itself at a temporary file while the call runs, so writes that bypass stdio
 * are caught too.
 */
#pragma once
// What the process writes to its standard error while a call runs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace glimmora::testsupport {

inline std::string standardErrorDuring(const std::function<void()>& call) {
    // Sends text buffered earlier to the old destination, not into the capture.
    std::fflush(stderr);
    char name[] = "/tmp/glimmora-stderr-XXXXXX";
    const int capture = ::mkstemp(name);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture, STDERR_FILENO);
    call();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // Descriptor 2 shared its file offset with capture, so reading must first rewind past what was
    // written.
    std::string written;
    ::lseek(capture, 0, SEEK_SET);
    char chunk[4096];
    for (ssize_t got; (got = ::read(capture, chunk, sizeof chunk)) > 0;) written.append(chunk, static_cast<std::size_t>(got));
    ::close(capture);
    ::unlink(name);
    return written;
}

}  // namespace glimmora::testsupport
