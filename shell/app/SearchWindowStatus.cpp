/*
 * Derives the texts and the items the search window shows from the search results, the folder list
 * and the indexing progress. It keeps no state: emptyStateMessage produces the message that
 * searchWindowStatus takes in and may override.
 */
#include "shell/app/SearchWindowStatus.h"

#include "platform/encoding/PercentEncoding.h"

namespace glimmora {

std::optional<std::string> emptyStateMessage(const SearchResults& results,
                                             const DirectoryDataSource::ScreenshotList& screenshots) {
    if (results) {
        // An active search decides alone: even in an empty folder, no matches gives the search
        // message.
        if (results->empty()) return std::string(kNoMatchesMessage);
        return std::nullopt;
    }
    // Before the folder's first listing there is nothing to say yet.
    if (screenshots && screenshots->empty()) return std::string(kNoImagesMessage);
    return std::nullopt;
}

SharedScreenshots displayedItems(const SearchResults& results, const DirectoryDataSource::ScreenshotList& screenshots) {
    if (results) return *results;
    if (screenshots) return *screenshots;
    return {};
}

std::string folderDisplayName(std::string_view pathText) {
    while (pathText.size() > 1 && pathText.back() == '/') pathText.remove_suffix(1);
    // "/" alone is kept whole, as cutting after its slash would leave an empty name.
    // "/home/a%20b/" loses its last slash, is cut to "a%20b" and decodes to "a b".
    const auto slash = pathText.rfind('/');
    const std::string_view component =
        slash == std::string_view::npos || pathText.size() == 1 ? pathText : pathText.substr(slash + 1);
    if (auto decoded = percentDecode(component)) return *decoded;
    return std::string(component);
}

SearchWindowStatus searchWindowStatus(const std::optional<std::string>& message,
                                      const DirectoryDataSource::Progress& progress,
                                      const std::vector<Directory>& directories,
                                      std::optional<std::size_t> selectedDirectoryIndex) {
    SearchWindowStatus status;
    // Having no folders outranks the message passed in.
    status.message = directories.empty() ? std::optional<std::string>(std::string(kNoFoldersMessage)) : message;
    std::string prompt(kDefaultPrompt);
    // An index past the end of the list is treated like no selection and leaves the default
    // prompt.
    if (selectedDirectoryIndex && *selectedDirectoryIndex < directories.size()) {
        prompt = std::string(kSearchingInPrefix) + folderDisplayName(directories[*selectedDirectoryIndex].path);
    }
    status.placeholder = progress.isFinished ? prompt : std::string(kIndexingPlaceholder);
    status.isFinished = progress.isFinished;
    status.progress = progress.progress;
    return status;
}

}  // namespace glimmora
