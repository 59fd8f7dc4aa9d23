#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace glimmora::bookmarks {

// Linux grants no per-folder access rights to hand out, so a bookmark here is a record of
// our own that names the folder: a magic, a version, the folder's device and inode when it
// was granted, and its absolute path. A moved folder is not followed: resolution goes by
// path.
class BookmarkService {
public:
    virtual ~BookmarkService() = default;

    // Absent unless path is an existing folder given as an absolute local path.
    virtual std::optional<std::string> createBookmark(std::string_view path) const;
    // The folder's path (no trailing slash); absent when the bytes are not a bookmark of
    // ours or the path is no longer a folder.
    virtual std::optional<std::string> resolveBookmark(std::string_view bytes) const;
    // True when bytes are a bookmark of ours as this version writes it, whether or not its
    // folder is there now: garbage and other programs' bookmarks are not.
    virtual bool isWellFormed(std::string_view bytes) const;
    // Access needs no grant on Linux; kept so callers read as they would elsewhere.
    virtual bool startAccessing(std::string_view path) const;

    static const BookmarkService& shared();
};

}  // namespace glimmora::bookmarks
