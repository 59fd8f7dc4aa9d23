/*
 * Watches a folder through inotify on a thread of its own and reports changes on the main queue.
 * The thread sleeps in poll on two descriptors, the inotify one and an eventfd that cancel()
 * writes to end it. It drains the waiting events, folds them into one decision and posts at most
 * one callback per wake-up. When the folder goes away, the watch moves to the nearest folder above
 * it that can be watched, until the path is back. The posted callbacks share the cancelled flag
 * with the watch and test it before they run.
 */
#include "platform/filewatch/FolderWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dispatch/MainQueue.h"

namespace glimmora::filewatch {

// Held by shared_ptr because a job waiting in the main queue can outlive the FolderWatch that
// posted it.
struct FolderWatch::Shared {
    std::atomic<bool> cancelled{false};
    std::function<void()> onChange;
};

namespace {
// IN_ONLYDIR makes the call fail for a plain file. IN_EXCL_UNLINK stops events for entries that
// were unlinked but are still open. Plain writes are not in the mask, so a file written in place
// counts when it is closed.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// What can bring the folder back below a folder above it.
constexpr std::uint32_t kAncestorMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives ".". The climb in rewatch()
// therefore ends at "/" or ".".
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A trailing slash would make parentOf return the folder itself: "/a/b/" would give "/a/b". A lone
// "/" is kept.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}
}  // namespace

std::unique_ptr<FolderWatch> FolderWatch::start(const std::string& folderPath, std::function<void()> onChange,
                                                NameFilter counts) {
    if (::access(folderPath.c_str(), R_OK) != 0) return nullptr;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    const int folderWatch = ::inotify_add_watch(fd, folderPath.c_str(), kMask);
    if (folderWatch < 0) {
        ::close(fd);
        return nullptr;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FolderWatch>(new FolderWatch(fd, wake, folderWatch, withoutTrailingSlashes(folderPath),
                                                        std::move(onChange), std::move(counts)));
}

FolderWatch::FolderWatch(int inotifyFd, int wakeFd, int folderWatch, std::string folderPath,
                         std::function<void()> onChange, NameFilter counts)
    : inotifyFd_(inotifyFd),
      wakeFd_(wakeFd),
      folderWatch_(folderWatch),
      folderPath_(std::move(folderPath)),
      counts_(std::move(counts)),
      shared_(std::make_shared<Shared>()) {
    shared_->onChange = std::move(onChange);
    // The thread starts last, because run() uses the other members at once.
    reader_ = std::thread([this] { run(); });
}

FolderWatch::~FolderWatch() { cancel(); }

bool FolderWatch::isCancelled() const { return shared_->cancelled.load(); }

void FolderWatch::cancel() {
    // The exchange lets one call through, so the descriptors are closed once even when the
    // destructor follows an explicit cancel().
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

// Runs on the reader thread. With "/a/b/c" gone it tries "/a/b", then "/a", then "/", and keeps
// the first one that accepts a watch.
bool FolderWatch::rewatch() {
    if (ancestorWatch_ >= 0) {
        ::inotify_rm_watch(inotifyFd_, ancestorWatch_);
        ancestorWatch_ = -1;
    }
    for (;;) {
        folderWatch_ = ::access(folderPath_.c_str(), R_OK) == 0
                           ? ::inotify_add_watch(inotifyFd_, folderPath_.c_str(), kMask)
                           : -1;
        if (folderWatch_ >= 0) return true;
        // Watch the nearest folder above that is there, then look again: the folder may
        // have come back in between.
        std::string above = parentOf(folderPath_);
        while ((ancestorWatch_ = ::inotify_add_watch(inotifyFd_, above.c_str(), kAncestorMask)) < 0 && above != "/" &&
               above != ".") {
            above = parentOf(above);
        }
        // This second look comes after the ancestor watch is set. If the folder is still absent,
        // its later return raises an event; if it came back in between, the loop watches it
        // directly.
        if (::access(folderPath_.c_str(), R_OK) != 0) return false;
        if (ancestorWatch_ >= 0) {
            ::inotify_rm_watch(inotifyFd_, ancestorWatch_);
            ancestorWatch_ = -1;
        }
    }
}

void FolderWatch::run() {
    alignas(inotify_event) char buffer[16 * 1024];
    pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested before the events are read, so events still waiting at cancellation are dropped.
        if (fds[1].revents != 0 || shared_->cancelled.load()) return;
        bool changed = false;
        bool folderGone = false;
        bool ancestorChanged = false;
        for (;;) {
            const ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
            // The descriptor does not block, so the read fails once the queue is empty and the
            // inner loop ends.
            if (n <= 0) break;
            for (ssize_t offset = 0; offset < n;) {
                inotify_event event;
                std::memcpy(&event, buffer + offset, sizeof event);
                // The kernel pads the name with zero bytes up to event.len. Building the view from
                // a C string ends it at the first zero, so the filter sees the bare name.
                const std::string_view name =
                    event.len > 0 ? std::string_view(buffer + offset + sizeof event) : std::string_view();
                offset += static_cast<ssize_t>(sizeof event + event.len);
                if (event.mask & IN_Q_OVERFLOW) {
                    // Events were lost: the listing decides what changed.
                    changed = true;
                    continue;
                }
                // Events of a watch that was already replaced carry its old number and match
                // neither branch.
                if (event.wd == folderWatch_ && folderWatch_ >= 0) {
                    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                        changed = true;
                        folderGone = true;
                    } else if (name.empty() || !counts_ || counts_(name)) {
                        changed = true;
                    }
                } else if (event.wd == ancestorWatch_ && ancestorWatch_ >= 0) {
                    ancestorChanged = true;
                }
            }
        }
        if (folderGone) {
            // A moved folder keeps its watch on the moved inode; what counts is the path.
            if (folderWatch_ >= 0) ::inotify_rm_watch(inotifyFd_, folderWatch_);
            folderWatch_ = -1;
            // The result is not needed, since the loss of the folder already counts as a change.
            rewatch();
        } else if (ancestorChanged && folderWatch_ < 0) {
            if (rewatch()) changed = true;  // the folder is back
        }
        if (changed) {
            // The job captures this copy and not the watch itself. It tests cancelled when it
            // runs, which silences jobs posted before cancel().
            std::shared_ptr<Shared> shared = shared_;
            dispatch::MainQueue::async([shared] {
                if (!shared->cancelled.load() && shared->onChange) shared->onChange();
            });
        }
    }
}

}  // namespace glimmora::filewatch
