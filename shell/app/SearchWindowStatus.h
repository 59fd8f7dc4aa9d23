#pragma once
// What the search window says about its state: the empty-state message over the grid and
// the search field's placeholder. Pure functions, so every text can be checked headless.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/Directory.h"
#include "library/DirectoryDataSource.h"
#include "library/NewScreenShot.h"

namespace glimmora {

// Absent: no search is active; present: the matches of the current search, best first.
using SearchResults = std::optional<SharedScreenshots>;

inline constexpr std::string_view kNoMatchesMessage = "Sorry, we found no images that match that search";
inline constexpr std::string_view kNoImagesMessage = "No images found";
inline constexpr std::string_view kNoFoldersMessage = "Drag and drop a folder here to get started";
inline constexpr std::string_view kSearchingInPrefix = "Searching in ";
inline constexpr std::string_view kDefaultPrompt = "Glimmora search";
inline constexpr std::string_view kIndexingPlaceholder = "Indexing...";

// The message shown in place of the grid, or none.
std::optional<std::string> emptyStateMessage(const SearchResults& results,
                                             const DirectoryDataSource::ScreenshotList& screenshots);

// What the grid shows: the results of an active search, else the folder's whole list,
// else nothing.
SharedScreenshots displayedItems(const SearchResults& results, const DirectoryDataSource::ScreenshotList& screenshots);

// The name a folder is shown by: the last component of its percent-encoded path text,
// decoded (the raw component when it does not decode). A trailing "/" is ignored.
std::string folderDisplayName(std::string_view pathText);

struct SearchWindowStatus {
    std::string placeholder;
    bool isFinished = true;
    double progress = 1.0;
    std::optional<std::string> message;
    bool operator==(const SearchWindowStatus&) const = default;
};

// The status for the current message, the selected folder's progress, the saved folders and
// which of them is selected.
SearchWindowStatus searchWindowStatus(const std::optional<std::string>& message,
                                      const DirectoryDataSource::Progress& progress,
                                      const std::vector<Directory>& directories,
                                      std::optional<std::size_t> selectedDirectoryIndex);

}  // namespace glimmora
