/*
 * Packs a folder's device, inode and path into a byte string and turns such a string back into a
 * path while a folder stands there. After the fixed header the path runs to the end of the bytes
 * with no terminator. Device and inode are recorded but not compared on resolving, so another
 * folder at the same path resolves too.
 */
#include "platform/bookmarks/BookmarkService.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>

namespace glimmora::bookmarks {
namespace {

constexpr char kMagic[4] = {'G', 'L', 'B', 'M'};
constexpr std::uint8_t kVersion = 1;
// 4 + 1 + 8 + 8 = 21 bytes, so the path starts at offset 21.
constexpr std::size_t kHeader = sizeof(kMagic) + 1 + 8 + 8;

void putU64(std::string& out, std::uint64_t v) {
    // The low byte goes first whatever the host's byte order: 0x0102 is stored as 02 01 and six
    // zeros.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The root survives: "/a//" becomes "/a", but "///" stops at "/".
std::string withoutTrailingSlashes(std::string_view path) {
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool isFolder(const std::string& path, struct stat* info) {
    // stat follows symbolic links, so a link to a folder counts as one.
    return ::stat(path.c_str(), info) == 0 && S_ISDIR(info->st_mode);
}

}  // namespace

std::optional<std::string> BookmarkService::createBookmark(std::string_view path) const {
    // A NUL inside the path would end it early in c_str(), and a different, shorter path would be
    // checked.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string folder = withoutTrailingSlashes(path);
    struct stat info {};
    if (!isFolder(folder, &info)) return std::nullopt;
    std::string bytes(kMagic, sizeof(kMagic));
    bytes.push_back(static_cast<char>(kVersion));
    putU64(bytes, static_cast<std::uint64_t>(info.st_dev));
    putU64(bytes, static_cast<std::uint64_t>(info.st_ino));
    bytes += folder;
    return bytes;
}

bool BookmarkService::isWellFormed(std::string_view bytes) const {
    // Requiring more than the header guarantees at least one path byte, which front() below relies
    // on.
    if (bytes.size() <= kHeader || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return false;
    if (static_cast<std::uint8_t>(bytes[sizeof(kMagic)]) != kVersion) return false;
    const std::string_view path = bytes.substr(kHeader);
    return path.front() == '/' && path.find('\0') == std::string_view::npos;
}

std::optional<std::string> BookmarkService::resolveBookmark(std::string_view bytes) const {
    if (!isWellFormed(bytes)) return std::nullopt;
    const std::string path(bytes.substr(kHeader));
    struct stat info {};
    if (!isFolder(path, &info)) return std::nullopt;
    return withoutTrailingSlashes(path);
}

bool BookmarkService::startAccessing(std::string_view) const { return true; }

const BookmarkService& BookmarkService::shared() {
    static const BookmarkService instance;
    return instance;
}

}  // namespace glimmora::bookmarks
