#include "platform/filewatch/FolderWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dispatch/MainQueue.h"

namespace glimmora::filewatch {

struct FolderWatch::Shared {
    std::atomic<bool> cancelled{false};
    std::function<void()> onChange;
};

namespace {
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
}

std::unique_ptr<FolderWatch> FolderWatch::start(const std::string& folderPath, std::function<void()> onChange) {
    if (::access(folderPath.c_str(), R_OK) != 0) return nullptr;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::inotify_add_watch(fd, folderPath.c_str(), kMask) < 0) {
        ::close(fd);
        return nullptr;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FolderWatch>(new FolderWatch(fd, wake, std::move(onChange)));
}

FolderWatch::FolderWatch(int inotifyFd, int wakeFd, std::function<void()> onChange)
    : inotifyFd_(inotifyFd), wakeFd_(wakeFd), shared_(std::make_shared<Shared>()) {
    shared_->onChange = std::move(onChange);
    reader_ = std::thread([this] { run(); });
}

FolderWatch::~FolderWatch() { cancel(); }

bool FolderWatch::isCancelled() const { return shared_->cancelled.load(); }

void FolderWatch::cancel() {
    if (shared_->cancelled.exchange(true)) return;
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    if (reader_.joinable()) {
        if (reader_.get_id() == std::this_thread::get_id()) reader_.detach();
        else reader_.join();
    }
    ::close(inotifyFd_);
    ::close(wakeFd_);
}

void FolderWatch::run() {
    alignas(inotify_event) char buffer[16 * 1024];
    pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0 || shared_->cancelled.load()) return;
        bool changed = false;
        for (;;) {
            const ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
            if (n <= 0) break;
            // Every event we asked for counts, and so do an overflow and the watch's end:
            // the listing decides what actually changed.
            changed = true;
        }
        if (changed) {
            std::shared_ptr<Shared> shared = shared_;
            dispatch::MainQueue::async([shared] {
                if (!shared->cancelled.load() && shared->onChange) shared->onChange();
            });
        }
    }
}

}  // namespace glimmora::filewatch
