/*
 * Turns a chosen folder into a saved record and back. make creates a bookmark and resolves it at
 * once; toJson and encodeDirectories write the record as text; decodeDirectories and fromJson
 * resolve the saved bookmark again, so a restored path is the one the bookmark resolves to now.
 */
#include "library/Directory.h"

#include <nlohmann/json.hpp>

#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/PercentEncoding.h"

namespace glimmora {

std::optional<Directory> Directory::make(std::string_view folderPath, const bookmarks::BookmarkService& service) {
    auto bookmark = service.createBookmark(folderPath);
    if (!bookmark) return std::nullopt;
    // The bookmark holds the normalised path (no trailing slash); build the URL text from it.
    auto resolved = service.resolveBookmark(*bookmark);
    if (!resolved) return std::nullopt;
    return Directory{percentEncodePath(*resolved), std::move(*bookmark)};
}

// Bookmark bytes need not be UTF-8, which JSON text must be, hence the Base64.
nlohmann::json Directory::toJson() const {
    return nlohmann::json{{"path", path}, {"bookmark", base64::encode(bookmark)}};
}

Directory Directory::fromJson(const nlohmann::json& element, const bookmarks::BookmarkService& service) {
    const auto member = element.find("bookmark");
    // On a non-object, find returns end() instead of throwing, so a number or array element ends
    // here as a missing bookmark.
    if (!element.is_object() || member == element.end() || !member->is_string()) {
        throw std::invalid_argument("bookmark missing");
    }
    auto bytes = base64::decode(member->get_ref<const std::string&>());
    if (!bytes) throw std::invalid_argument("bookmark is not Base64");
    auto resolved = service.resolveBookmark(*bytes);
    if (!resolved) throw std::runtime_error("bookmark does not resolve");
    service.startAccessing(*resolved);
    std::string path = percentEncodePath(*resolved);
    if (path.empty()) throw DirectoryError(DirectoryError::Code::missingPath);
    return Directory{std::move(path), std::move(*bytes)};
}

std::string encodeDirectories(const std::vector<Directory>& directories) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& d : directories) list.push_back(d.toJson());
    return json::dump(list);
}

std::optional<std::vector<OptionalContainer<Directory>>> decodeDirectories(std::string_view text,
                                                                          const bookmarks::BookmarkService& service) {
    nlohmann::json list = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, malformed text parses to a discarded value, which is not an array
    // either. An empty array gives an empty list, not an absent one.
    if (!list.is_array()) return std::nullopt;
    std::vector<OptionalContainer<Directory>> result;
    result.reserve(list.size());
    // Positions are kept: a good, a bad and a good element give three entries, the second holding
    // nothing.
    for (const auto& element : list) {
        result.push_back(OptionalContainer<Directory>::decode(
            element, [&](const nlohmann::json& e) { return Directory::fromJson(e, service); }));
    }
    return result;
}

}  // namespace glimmora
