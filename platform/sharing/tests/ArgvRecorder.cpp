// Writes how it was started to the file named by its first argument: whether stdin is
// /dev/null, whether it leads a session of its own, then every further argument, each
// ended by a NUL byte.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    struct stat in {};
    struct stat null {};
    const bool stdinIsNull = ::fstat(STDIN_FILENO, &in) == 0 && ::stat("/dev/null", &null) == 0 &&
                             S_ISCHR(in.st_mode) && in.st_rdev == null.st_rdev;
    const bool ownSession = ::getsid(0) == ::getpid();
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 1;
    std::string record = std::string(stdinIsNull ? "stdin:null" : "stdin:other") + '\0' +
                         (ownSession ? "session:own" : "session:inherited") + '\0';
    for (int i = 2; i < argc; ++i) record += std::string(argv[i]) + '\0';
    const bool written = std::fwrite(record.data(), 1, record.size(), out) == record.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
