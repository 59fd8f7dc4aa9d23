#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/bookmarks/BookmarkService.h"

namespace glimmora {

// The one error of restoring a folder beyond a bad or stale bookmark.
struct DirectoryError : std::runtime_error {
    enum class Code { missingPath };
    explicit DirectoryError(Code c) : std::runtime_error("missingPath"), code(c) {}
    Code code;
};

// One folder the user granted: its percent-encoded path (URL text without scheme) and
// its bookmark bytes. Saved as {"path": ..., "bookmark": Base64}.
struct Directory {
    std::string path;
    std::string bookmark;

    bool operator==(const Directory&) const = default;

    // A Directory for a folder the user just chose; absent when no bookmark can be made.
    static std::optional<Directory> make(std::string_view folderPath,
                                         const bookmarks::BookmarkService& service = bookmarks::BookmarkService::shared());

    nlohmann::json toJson() const;
    // Reads "bookmark" only and rebuilds the path from the resolved bookmark, so the saved
    // "path" may be missing. Throws on a missing or malformed bookmark, one that no longer
    // resolves, or a path that cannot be encoded.
    static Directory fromJson(const nlohmann::json& element,
                              const bookmarks::BookmarkService& service = bookmarks::BookmarkService::shared());
};

// Decodes one list element, holding nothing instead of failing, so one bad element does
// not cost the rest of the list.
template <class T>
struct OptionalContainer {
    std::optional<T> base;

    template <class Decode>
    static OptionalContainer decode(const nlohmann::json& element, Decode&& decodeElement) {
        try {
            return {decodeElement(element)};
        } catch (...) {
            return {std::nullopt};
        }
    }
};

// The saved-folder list: a JSON array of Directory objects in the writer conventions.
std::string encodeDirectories(const std::vector<Directory>& directories);
// Each element through OptionalContainer; absent when the text is not a JSON array.
std::optional<std::vector<OptionalContainer<Directory>>> decodeDirectories(
    std::string_view text, const bookmarks::BookmarkService& service = bookmarks::BookmarkService::shared());

}  // namespace glimmora
