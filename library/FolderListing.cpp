#include "library/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "platform/text/TextUtilities.h"

namespace glimmora {
namespace {

FileTime toFileTime(const statx_timestamp& ts) {
    return FileTime(std::chrono::duration_cast<FileTime::duration>(std::chrono::seconds(ts.tv_sec) +
                                                                   std::chrono::nanoseconds(ts.tv_nsec)));
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

bool isImageFileName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    const std::string lower = text::toLower(name);
    static constexpr std::array<std::string_view, 5> kSuffixes = {".png", ".jpg", ".jpeg", ".gif", ".pdf"};
    return std::any_of(kSuffixes.begin(), kSuffixes.end(), [&](std::string_view s) { return endsWith(lower, s); });
}

std::vector<std::string> listImageFiles(const std::string& folder) {
    std::vector<std::string> paths;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return paths;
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
    if ((info.stx_mask & STATX_MTIME) == 0 || (info.stx_mask & STATX_SIZE) == 0) return std::nullopt;
    const FileTime modified = toFileTime(info.stx_mtime);
    const FileTime created = (info.stx_mask & STATX_BTIME) != 0 ? toFileTime(info.stx_btime) : modified;
    return NewScreenShot(path, created, modified, info.stx_size);
}

std::vector<NewScreenShot> makeScreenshots(const std::vector<std::string>& paths) {
    std::vector<NewScreenShot> shots;
    shots.reserve(paths.size());
    for (const auto& p : paths) {
        if (auto shot = makeScreenshot(p)) shots.push_back(std::move(*shot));
    }
    std::stable_sort(shots.begin(), shots.end(), NewestFirst{});
    return shots;
}

}  // namespace glimmora
