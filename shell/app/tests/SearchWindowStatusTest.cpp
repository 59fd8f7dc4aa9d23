/*
 * Checks the functions that turn search results, the folder listing, indexing progress and the
 * selected folder into what the search window displays. The two larger tests walk a table of named
 * cases, and the name is printed when a case fails. Throughout, an absent optional and an empty
 * list mean different things: no search or no listing yet, as against one that found nothing.
 */
#include "shell/app/SearchWindowStatus.h"

#include <gtest/gtest.h>

#include <chrono>

namespace glimmora {
namespace {

NewScreenShot shot(const std::string& path) {
    // A fixed time makes two shots of the same path compare equal, which the list comparisons
    // below rely on.
    const FileTime t = FileTime(std::chrono::seconds(1'600'000'000));
    return NewScreenShot(path, t, t, 10);
}

TEST(EmptyStateMessageTest, FollowsTheResultsThenTheFolderList) {
    const std::vector<NewScreenShot> some{shot("/s/a.png")};
    struct Case {
        const char* name;
        SearchResults results;
        DirectoryDataSource::ScreenshotList screenshots;
        std::optional<std::string> expected;
    };
    // Results decide first: an empty result list gives the search message even over an empty
    // folder, and matches silence the empty-folder message. Without a search the folder decides,
    // and a folder that is not listed yet gives no message, so nothing wrong flashes up before the
    // listing arrives.
    const Case cases[] = {
        {"no match", std::vector<NewScreenShot>{}, some, "Sorry, we found no images that match that search"},
        {"no match, empty folder", std::vector<NewScreenShot>{}, std::vector<NewScreenShot>{},
         "Sorry, we found no images that match that search"},
        {"matches", some, std::vector<NewScreenShot>{}, std::nullopt},
        {"no search, not listed yet", std::nullopt, std::nullopt, std::nullopt},
        {"no search, empty folder", std::nullopt, std::vector<NewScreenShot>{}, "No images found"},
        {"no search, images", std::nullopt, some, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(emptyStateMessage(c.results, c.screenshots), c.expected) << c.name;
    }
}

TEST(DisplayedItemsTest, ShowsResultsWhenSearchingElseTheFolder) {
    const std::vector<NewScreenShot> folder{shot("/s/a.png"), shot("/s/b.png")};
    const std::vector<NewScreenShot> found{shot("/s/b.png")};
    EXPECT_EQ(displayedItems(found, folder), found);
    // An empty result is still a search, so the folder's two shots must not come back in its
    // place.
    EXPECT_TRUE(displayedItems(std::vector<NewScreenShot>{}, folder).empty());
    EXPECT_EQ(displayedItems(std::nullopt, folder), folder);
    EXPECT_TRUE(displayedItems(std::nullopt, std::nullopt).empty());
}

TEST(FolderDisplayNameTest, IsTheDecodedLastComponent) {
    EXPECT_EQ(folderDisplayName("/home/ann/Screen%20Shots"), "Screen Shots");
    // The trailing slash does not count as an empty last component, and %C3%A9 becomes the two
    // UTF-8 bytes of one letter.
    EXPECT_EQ(folderDisplayName("/home/ann/Bilder%C3%A9/"), "Bilder\xC3\xA9");
    EXPECT_EQ(folderDisplayName("/home/ann/100%"), "100%");  // not decodable: shown as it is
    EXPECT_EQ(folderDisplayName("/"), "/");
}

TEST(SearchWindowStatusTest, PlaceholderMessageAndProgress) {
    const std::vector<Directory> folders{{"/home/ann/Desktop", "b1"}, {"/home/ann/My%20Shots", "b2"}};
    const DirectoryDataSource::Progress done{1.0, true};
    const DirectoryDataSource::Progress indexing{0.25, false};
    const std::optional<std::string> noMatch = "Sorry, we found no images that match that search";
    struct Case {
        const char* name;
        std::optional<std::string> message;
        DirectoryDataSource::Progress progress;
        std::vector<Directory> folders;
        std::optional<std::size_t> selected;
        SearchWindowStatus expected;
    };
    // Unfinished progress takes the title even with folder 0 selected. With two folders, index 1
    // gives "My Shots" and index 2 is past the end, so the title falls back to the general one.
    // Without folders the drag and drop prompt replaces the message passed in.
    const Case cases[] = {
        {"selected folder", std::nullopt, done, folders, 1, {"Searching in My Shots", true, 1.0, std::nullopt}},
        {"indexing", noMatch, indexing, folders, 0, {"Indexing...", false, 0.25, noMatch}},
        {"nothing selected", noMatch, done, folders, std::nullopt, {"Glimmora search", true, 1.0, noMatch}},
        {"selection past the end", std::nullopt, done, folders, 2, {"Glimmora search", true, 1.0, std::nullopt}},
        {"no folders", noMatch, done, {}, 0,
         {"Glimmora search", true, 1.0, "Drag and drop a folder here to get started"}},
        {"no folders, no message", std::nullopt, indexing, {}, std::nullopt,
         {"Indexing...", false, 0.25, "Drag and drop a folder here to get started"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchWindowStatus(c.message, c.progress, c.folders, c.selected), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace glimmora
