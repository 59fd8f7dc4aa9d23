/*
 * Turns a folder into a sorted list of image records in two passes, names first and file
 * attributes second. listImageFiles reads the directory and keeps the names that isImageFileName
 * accepts; makeScreenshots takes such paths, asks makeScreenshot about each one, over several
 * threads when there are many, and sorts what it gets. No state is kept between calls, and a file
 * that disappears between the two passes is left out of the result.
 */
#include "library/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <thread>

#include "platform/text/TextUtilities.h"

namespace glimmora {
namespace {

FileTime toFileTime(const statx_timestamp& ts) {
    // Seconds and nanoseconds are added before the cast, so the fraction survives as far as
    // FileTime's own tick allows.
    return FileTime(std::chrono::duration_cast<FileTime::duration>(std::chrono::seconds(ts.tv_sec) +
                                                                   std::chrono::nanoseconds(ts.tv_nsec)));
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

bool isImageFileName(std::string_view name) {
    // The empty test comes first because front() needs a character. A bare ".png" counts as
    // hidden, while "Shot.PNG" passes once it is lower-cased.
    if (name.empty() || name.front() == '.') return false;
    const std::string lower = text::toLower(name);
    static constexpr std::array<std::string_view, 5> kSuffixes = {".png", ".jpg", ".jpeg", ".gif", ".pdf"};
    return std::any_of(kSuffixes.begin(), kSuffixes.end(), [&](std::string_view s) { return endsWith(lower, s); });
}

std::vector<std::string> listImageFiles(const std::string& folder) {
    std::vector<std::string> paths;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return paths;
    // Keeps the slash single: "/" gives "/a.png" and "/x" gives "/x/a.png".
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (isImageFileName(name)) paths.push_back(prefix + std::string(name));
    }
    ::closedir(dir);
    return paths;
}

std::optional<NewScreenShot> makeScreenshot(const std::string& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_BTIME | STATX_SIZE, &info) != 0) {
        return std::nullopt;
    }
    // statx can succeed and still leave fields unfilled; stx_mask tells which ones are valid.
    // Modification time and size are required, while the birth time has a fallback.
    if ((info.stx_mask & STATX_MTIME) == 0 || (info.stx_mask & STATX_SIZE) == 0) return std::nullopt;
    const FileTime modified = toFileTime(info.stx_mtime);
    const FileTime created = (info.stx_mask & STATX_BTIME) != 0 ? toFileTime(info.stx_btime) : modified;
    return NewScreenShot(path, created, modified, info.stx_size);
}

std::vector<NewScreenShot> makeScreenshots(const std::vector<std::string>& paths) {
    const auto statRange = [&paths](std::size_t begin, std::size_t end, std::vector<NewScreenShot>& out) {
        out.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            if (auto shot = makeScreenshot(paths[i])) out.push_back(std::move(*shot));
        }
    };
    std::vector<NewScreenShot> shots;
    // A large folder's files are looked at from a few threads at once: one after the other,
    // a hundred thousand of them hold the first listing (and every search) for a second.
    constexpr std::size_t filesPerThread = 8192;
    // Whole blocks are counted, so up to 16383 paths stay on the calling thread and 20000 use two
    // where the machine has them. hardware_concurrency may return 0, hence the max.
    const std::size_t threadCount =
        std::min<std::size_t>({paths.size() / filesPerThread, 4, std::max(1u, std::thread::hardware_concurrency())});
    if (threadCount <= 1) {
        statRange(0, paths.size(), shots);
    } else {
        std::vector<std::vector<NewScreenShot>> parts(threadCount);
        std::vector<std::thread> threads;
        // Rounded up so that the ranges cover every path: 24577 paths on three threads give 8193,
        // 8193 and 8191.
        const std::size_t per = (paths.size() + threadCount - 1) / threadCount;
        // Each range fills its own vector, and parts is not resized while the threads run, so no
        // lock is needed. The calling thread takes range 0 itself.
        for (std::size_t t = 1; t < threadCount; ++t) {
            threads.emplace_back(statRange, t * per, std::min(paths.size(), (t + 1) * per), std::ref(parts[t]));
        }
        statRange(0, std::min(paths.size(), per), parts[0]);
        for (std::thread& thread : threads) thread.join();
        std::size_t total = 0;
        for (const auto& part : parts) total += part.size();
        shots.reserve(total);
        // Appended in range order; the stable sort needs this to keep the listing order of equal
        // times.
        for (auto& part : parts) std::move(part.begin(), part.end(), std::back_inserter(shots));
    }
    std::stable_sort(shots.begin(), shots.end(), NewestFirst{});
    return shots;
}

}  // namespace glimmora
