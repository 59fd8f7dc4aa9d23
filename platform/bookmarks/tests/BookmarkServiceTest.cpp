/*
 * Takes bookmarks through creation and resolution on real temporary folders, then feeds both
 * directions input they must refuse.
 */
#include "platform/bookmarks/BookmarkService.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/TestSupport.h"

namespace glimmora::bookmarks {
namespace {

namespace fs = std::filesystem;

TEST(BookmarkService, ABookmarkResolvesToItsFolderUntilTheFolderIsGone) {
    testsupport::TempDir dir;
    const fs::path folder = dir.path() / "My Shots";
    fs::create_directory(folder);
    const BookmarkService& service = BookmarkService::shared();

    // The slash added here must be gone from the resolved path.
    const auto bookmark = service.createBookmark(folder.string() + "/");
    ASSERT_TRUE(bookmark.has_value());
    EXPECT_EQ(service.resolveBookmark(*bookmark), folder.string());

    fs::remove(folder);
    // The bytes are unchanged, so the refusal comes from looking at the disk again.
    EXPECT_FALSE(service.resolveBookmark(*bookmark));
    // A file now at the folder's path is not the folder.
    std::ofstream(folder) << "x";
    EXPECT_FALSE(service.resolveBookmark(*bookmark));
}

TEST(BookmarkService, RefusesAnythingButAnExistingLocalFolder) {
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "file.png") << "x";
    const BookmarkService& service = BookmarkService::shared();
    // The empty, relative and file: strings fail for want of a leading slash, the last although it
    // names a folder by URL; the other two fail the folder check.
    for (const std::string& path : {std::string(""), std::string("relative/dir"), (dir.path() / "missing").string(),
                                   (dir.path() / "file.png").string(), std::string("file:///tmp")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(service.createBookmark(path));
    }
    // "GLBM" has the right magic but only 4 bytes, and the last string, at 34 bytes, is long
    // enough but has the wrong magic.
    for (const std::string& bytes : {std::string(""), std::string("GLBM"), std::string("not a bookmark at all, long enough")}) {
        EXPECT_FALSE(service.resolveBookmark(bytes));
    }
}

}  // namespace
}  // namespace glimmora::bookmarks
