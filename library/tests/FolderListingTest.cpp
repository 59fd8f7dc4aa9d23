/*
 * Checks folder listing in three stages on real temporary files: the name filter alone, the paths
 * listed with that filter, and the records built from such paths. A path can vanish between
 * listing and record making, so the last stage also gets one that does not exist.
 */
#include "library/FolderListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "testsupport/TestSupport.h"

namespace glimmora {
namespace {

namespace fs = std::filesystem;

// The last extension decides, whatever its case: a.JPeG passes, a.pngx does not. A leading dot
// rejects even .x.jpg, and png without a dot has no extension.
TEST(FolderListing, NameTable) {
    struct Case {
        const char* name;
        bool listed;
    };
    const Case cases[] = {
        {".hidden.png", false}, {".x.jpg", false}, {"Shot.PNG", true}, {"a.JPeG", true}, {"doc.pdf", true},
        {"a.png.png", true},    {"anim.gif", true}, {"a.pngx", false}, {"a.tiff", false}, {"png", false},
        {"", false},            {"Ünïcode.JPG", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isImageFileName(c.name), c.listed) << c.name;
}

TEST(FolderListing, ListsDirectEntriesOnlyAndSubFoldersByName) {
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "a.png") << "x";
    std::ofstream(dir.path() / "notes.txt") << "x";
    // Listed despite being a folder, since the name alone decides; inner.png lies one level too
    // deep.
    fs::create_directories(dir.path() / "more.png");
    fs::create_directories(dir.path() / "sub");
    std::ofstream(dir.path() / "sub" / "inner.png") << "x";

    auto paths = listImageFiles(dir.path().string());
    // Directory iteration has no fixed order.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{(dir.path() / "a.png").string(), (dir.path() / "more.png").string()}));
    EXPECT_TRUE(listImageFiles((dir.path() / "missing").string()).empty());
}

TEST(FolderListing, RecordsAreNewestFirstAndStableForEqualTimes) {
    testsupport::TempDir dir;
    const auto base = fs::file_time_type::clock::now();
    const std::vector<std::pair<std::string, int>> files = {{"old.png", -300}, {"new.png", 0}, {"same1.png", -100},
                                                            {"same2.png", -100}};
    std::vector<std::string> paths;
    for (const auto& [name, offset] : files) {
        const fs::path p = dir.path() / name;
        std::ofstream(p) << name;
        // Set after the write, which would otherwise leave the current time.
        fs::last_write_time(p, base + std::chrono::seconds(offset));
        paths.push_back(p.string());
    }
    paths.push_back((dir.path() / "vanished.png").string());  // no attributes: skipped

    const auto shots = makeScreenshots(paths);
    std::vector<std::string> names;
    for (const auto& s : shots) names.push_back(s.fileName());
    // Offsets 0, -100, -100, -300 give this order; same1 precedes same2 because it came first in
    // paths.
    EXPECT_EQ(names, (std::vector<std::string>{"new.png", "same1.png", "same2.png", "old.png"}));
    // The file holds its own name, new.png, which is 7 bytes.
    EXPECT_EQ(shots.front().fileSize(), 7u);
    // Without a birth time the creation date falls back to the modification date; with
    // one it is never after it here.
    EXPECT_LE(shots.back().createDate(), shots.front().createDate() + std::chrono::hours(1));

    // A link is described as itself, not as what it points to.
    fs::create_symlink(dir.path() / "new.png", dir.path() / "link.png");
    const auto link = makeScreenshot((dir.path() / "link.png").string());
    ASSERT_TRUE(link);
    // A symbolic link's size is the length of its target path, here a full path longer than 7
    // characters.
    EXPECT_NE(link->fileSize(), 7u);
}

}  // namespace
}  // namespace glimmora
