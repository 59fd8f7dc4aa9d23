#include "platform/sharing/ServiceLauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

extern char** environ;

namespace glimmora::sharing {
namespace {

class FileActions {
public:
    FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~FileActions() {
        if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

class SpawnAttributes {
public:
    SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attributes_) == 0; }
    ~SpawnAttributes() {
        if (ok_) ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    bool ok() const { return ok_; }
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
    bool ok_ = false;
};

// One short-lived thread per launch waits for that child only: waiting for any child would
// take exit statuses that other parts of the process (or Qt) wait for themselves.
void reapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the child stays a zombie until we exit, which is harmless
        // next to not launching at all.
    }
}

}  // namespace

bool ServiceLauncher::launch(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) return false;
    FileActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok()) return false;
    if (::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0) return false;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    if (::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1) != 0) return false;
#endif
    // The child starts with no blocked signals and default handlers: what we block or ignore
    // for our own threads is none of its business.
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    if (::posix_spawnattr_setsigmask(attributes.get(), &noSignals) != 0 ||
        ::posix_spawnattr_setsigdefault(attributes.get(), &allSignals) != 0 ||
        ::posix_spawnattr_setflags(attributes.get(), flags) != 0)
        return false;

    std::vector<std::string> owned = arguments;
    std::vector<char*> argv;
    argv.reserve(owned.size() + 1);
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // glibc reports a failed exec as the result of the call, so false means "did not start".
    if (::posix_spawnp(&pid, argv.front(), actions.get(), attributes.get(), argv.data(), environ) != 0) return false;
    reapInBackground(pid);
    return true;
}

bool ServiceLauncher::launch(const SharingService& service, const std::filesystem::path& file) {
    if (!service.arguments || file.empty()) return false;
    // An absolute path cannot be mistaken for an option ("-x.png") by the receiving program.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec) return false;
    return launch(service.arguments(absolute));
}

}  // namespace glimmora::sharing
