#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace glimmora::filewatch {

// Watches one folder for changes that can alter its listing: entries created, deleted,
// moved in or out, files closed after writing (tools that write in place), attribute
// changes (a touch), the folder itself deleted or moved, and the kernel's queue
// overflowing. Each burst of events calls onChange on the main queue; the caller debounces.
//
// The inotify descriptor is our own and is read by a small thread of the watch, which only
// posts to the main queue. cancel() (or destruction) closes the descriptor; no onChange
// runs after cancel() returns when both happen on the main thread.
class FolderWatch {
public:
    // Absent when the folder cannot be read or watched; then nothing stays open.
    static std::unique_ptr<FolderWatch> start(const std::string& folderPath, std::function<void()> onChange);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    void cancel();
    bool isCancelled() const;

private:
    FolderWatch(int inotifyFd, int wakeFd, std::function<void()> onChange);
    void run();

    int inotifyFd_;
    int wakeFd_;
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread reader_;
};

}  // namespace glimmora::filewatch
