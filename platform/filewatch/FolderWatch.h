#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace glimmora::filewatch {

// Watches one folder for changes that can alter its listing: entries created, deleted,
// moved in or out, files closed after writing (tools that write in place), attribute
// changes (a touch), the folder itself deleted or moved, and the kernel's queue
// overflowing. Each burst of events calls onChange on the main queue; the caller debounces.
//
// A folder that goes away (deleted, moved, its disk unmounted) is watched again when a
// folder appears at its path once more: meanwhile the nearest folder above it that exists
// is watched for it, and its return is a change like any other.
//
// The inotify descriptor is our own and is read by a small thread of the watch, which only
// posts to the main queue. cancel() (or destruction) closes the descriptor; no onChange
// runs after cancel() returns when both happen on the main thread.
class FolderWatch {
public:
    // Which entry names can change the caller's listing; an event about any other entry
    // is no change. Empty: every entry counts.
    using NameFilter = std::function<bool(std::string_view name)>;

    // Absent when the folder cannot be read or watched; then nothing stays open.
    static std::unique_ptr<FolderWatch> start(const std::string& folderPath, std::function<void()> onChange,
                                              NameFilter counts = {});
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    void cancel();
    bool isCancelled() const;

private:
    FolderWatch(int inotifyFd, int wakeFd, int folderWatch, std::string folderPath, std::function<void()> onChange,
                NameFilter counts);
    void run();
    // After the folder's watch ended: watches it again if it is back (true), else the
    // nearest existing folder above it.
    bool rewatch();

    int inotifyFd_;
    int wakeFd_;
    // Only touched by the reader thread once it runs.
    int folderWatch_;
    int ancestorWatch_ = -1;
    const std::string folderPath_;
    const NameFilter counts_;
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread reader_;
};

}  // namespace glimmora::filewatch
